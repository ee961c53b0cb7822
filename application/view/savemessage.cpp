#include "savemessage.h"

#include "ui_dialog.h"

#include <QDialog>
#include <QPixmap>

namespace view {

void showSaveUnsuccessful(QDialog &dialog, Ui_Dialog &form, QWidget &window)
{
    // Parent and flags first: changing them re-creates the native window. open() makes
    // the dialog window-modal, which blocks its parent's window only.
    dialog.setParent(&window, Qt::Dialog | Qt::WindowCloseButtonHint);
    form.label_2->setPixmap(QPixmap(QStringLiteral(":/resources/vesk-images/infoIcon.png"))
                                .scaled(60, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    form.label->setText(QStringLiteral("Save Unsuccessful!"));
    const QPoint centre(window.x() + window.width() / 2, window.y() + window.height() / 2);
    dialog.move(centre.x() - dialog.width() / 2, centre.y() - dialog.height() / 2);
    dialog.open();
}

} // namespace view
