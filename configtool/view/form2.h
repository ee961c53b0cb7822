#pragma once

#include "data/imagedata.h"
#include "data/picturefiles.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

namespace Ui {
class Form2;
}

// One row of the saved topologies list: the picture's name with Delete, Rename and
// View. A rename is validated here and carried out by the list (renameclicked); a
// delete removes the picture here and leaves the entry to the list (deleteclicked).
// The picture is only ever found through picturefiles::locate.
class Form2 : public QWidget
{
    Q_OBJECT

public:
    // The placeholder row has editable false: no buttons.
    Form2(const ImageData &data, bool editable, QWidget *parent = nullptr);
    ~Form2() override;

    // The entry after a rename; the shown name is left as it is.
    void SetImageData(const ImageData &data);
    // The list could not rename the picture: the row shows its old name and the reason.
    void showRenameFailed(const QString &reason);

Q_SIGNALS:
    // A valid new name, and the entry's name before the change.
    void renameclicked(QString newName, std::string oldName);
    void deleteclicked(QString name);

private Q_SLOTS:
    void on_pushButton_clicked();
    void on_rename_clicked();
    void on_lineEdit_editingFinished();
    void on_delete__clicked();

private:
    void showError(const QString &text);
    void describeButtons();
    // The entry's picture; nothing when its path is refused (logged, and said on the error line).
    std::optional<picturefiles::Location> locatePicture(const char *action);

    Ui::Form2 *ui;
    ImageData imageData;
};
