/*
 * Shows one saved topology entry as a row whose buttons act on its picture file. View opens the
 * file through the desktop. Rename swaps the name label for a line edit and checks the typed name.
 * Delete removes the file and then signals the name. Each file action first resolves the entry
 * through locatePicture, which writes to the row's error line when the path is refused.
 * SetImageData replaces the held entry and refreshes the buttons' accessible descriptions to match
 * it.
 */
#include "form2.h"

#include "data/picturefiles.h"
#include "data/picturename.h"
#include "desktop/desktopopening.h"
#include "ui_form2.h"

#include <QFile>
#include <QMessageBox>

Form2::Form2(const ImageData &data, bool editable, QWidget *parent)
    : QWidget(parent), ui(new Ui::Form2), imageData(data)
{
    ui->setupUi(this);
    // A nameless entry starts with its name label hidden; the alignment set here applies if the
    // label is shown later, as after an accepted rename.
    if (imageData.Imgname.empty()) {
        ui->label->hide();
        ui->label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    ui->delete_->setVisible(editable);
    ui->rename->setVisible(editable);
    ui->pushButton->setVisible(editable);
    ui->label->setText(QString::fromStdString(imageData.Imgname));
    describeButtons();
    // The editor and the error line stay hidden until a rename starts or an error is shown.
    ui->lineEdit->hide();
    ui->label_2->hide();
}

Form2::~Form2()
{
    delete ui;
}

void Form2::SetImageData(const ImageData &data)
{
    imageData = data;
    describeButtons();
}

void Form2::describeButtons()
{
    // Every row has the same three buttons: a screen reader tells them apart by the picture.
    const QString picture = QString::fromStdString(imageData.Imgname);
    for (QWidget *button : {static_cast<QWidget *>(ui->delete_), static_cast<QWidget *>(ui->rename),
                            static_cast<QWidget *>(ui->pushButton)})
        button->setAccessibleDescription(picture);
    ui->lineEdit->setAccessibleDescription(picture);
}

void Form2::showRenameFailed(const QString &reason)
{
    // The accepted edit has already written the new name into the label, so the old name is taken
    // back from imageData, which still holds it.
    ui->label->setText(QString::fromStdString(imageData.Imgname));
    showError(QStringLiteral("Rename failed: ") + reason);
}

void Form2::showError(const QString &text)
{
    ui->label_2->setText(text);
    ui->label_2->show();
}

std::optional<picturefiles::Location> Form2::locatePicture(const char *action)
{
    const picturefiles::Location where = picturefiles::locate(picturefiles::folder(), imageData);
    // Any status but Refused is handed back, so a caller must check for Found before touching the
    // file, as the delete does.
    if (where.status != picturefiles::Location::Refused)
        return where;
    qWarning("%s refused, Image Name [%s] Image Path [%s]: not a file of the saved topologies folder", action,
             imageData.Imgname.c_str(), imageData.imgpath.c_str());
    showError(picturefiles::refusedText());
    return std::nullopt;
}

void Form2::on_pushButton_clicked()
{
    if (const std::optional<picturefiles::Location> where = locatePicture("View"))
        openWithDesktop(where->path, QStringLiteral("The picture"), this);
}

void Form2::on_rename_clicked()
{
    ui->lineEdit->show();
    ui->lineEdit->setText(ui->label->text());
    ui->label->hide();
    ui->lineEdit->setFocus();
}

void Form2::on_lineEdit_editingFinished()
{
    // A hidden editor means no rename is in progress, so a late editingFinished does nothing.
    if (ui->lineEdit->isHidden())
        return;
    const picturename::Check checked = picturename::check(ui->lineEdit->text());
    switch (checked.verdict) {
    // An empty name gets a modal warning and leaves the editor open for another try.
    case picturename::Verdict::Empty:
        QMessageBox::warning(nullptr, QStringLiteral("Saved Topology"),
                             QStringLiteral("Topology can not be saved without name."));
        return;
    case picturename::Verdict::TooLong:
    case picturename::Verdict::AllSpecial:
    // These rejections also keep the editor open, and explain the reason on the error line instead
    // of in a box.
    case picturename::Verdict::Unsafe: showError(picturename::errorText(checked.verdict)); return;
    case picturename::Verdict::Accepted: break;
    }
    ui->label_2->hide();
    ui->lineEdit->hide();
    ui->label->setText(checked.name);
    ui->label->show();
    // The label already shows the new name; if the list cannot rename the entry, showRenameFailed
    // puts the old name back.
    Q_EMIT renameclicked(checked.name, imageData.Imgname);
}

void Form2::on_delete__clicked()
{
    // An entry without a path is neither removed nor reported to the list.
    if (imageData.imgpath.empty()) {
        qWarning("Image Path is empty, Image Name [%s]", imageData.Imgname.c_str());
        return;
    }
    const std::optional<picturefiles::Location> where = locatePicture("Delete");
    if (!where)
        return;
    // Only a Found picture is removed. Other statuses that were not refused still let the list
    // drop the entry. A failed removal is logged but does not stop the signal.
    if (where->status == picturefiles::Location::Found && !QFile::remove(where->path))
        qWarning("Image [%s] could not be removed", qUtf8Printable(where->path));
    Q_EMIT deleteclicked(QString::fromStdString(imageData.Imgname));
}
