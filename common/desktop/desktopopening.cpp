#include "desktopopening.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QUrl>

bool openWithDesktop(const QString &path, const QString &what, QWidget *parent)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    const QString where = QDir::toNativeSeparators(QDir::cleanPath(path));
    qWarning("No program of the desktop opened [%s]", qUtf8Printable(where));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vesk VYX Tarsel Suite"),
                    QStringLiteral("%1 could not be opened: the desktop has no program to open it.\n\n"
                                   "You can open it with a program of your choice. It is here:\n%2")
                        .arg(what, where),
                    QMessageBox::Ok, parent);
    box.exec();
    return false;
}
