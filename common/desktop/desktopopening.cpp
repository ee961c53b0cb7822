#include "desktopopening.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString opener = QStringLiteral("xdg-open");

void showNotOpened(const QString &where, const QString &what, QWidget *parent)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vesk VYX Tarsel Suite"),
                                QStringLiteral("%1 could not be opened: the desktop has no program to open it.\n\n"
                                               "You can open it with a program of your choice. It is here:\n%2")
                                    .arg(what, where),
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

} // namespace

void openWithDesktop(const QString &path, const QString &what, QWidget *parent)
{
    // An absolute path: never taken for an option.
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString where = QDir::toNativeSeparators(file);
    const QPointer<QWidget> owner(parent);
    const auto notOpened = [where, what, owner](const QString &why) {
        qWarning("No program of the desktop opened [%s]: %s", qUtf8Printable(where), qUtf8Printable(why));
        // A window gone to the tray meanwhile leaves the box to the screen's middle.
        showNotOpened(where, what, owner && owner->isVisible() ? owner.data() : nullptr);
    };
    const QString program = QStandardPaths::findExecutable(opener);
    if (program.isEmpty()) {
        notOpened(opener + QStringLiteral(" not found"));
        return;
    }

    // Owned by the application: an opener still waiting for its viewer when the program ends
    // is ended then (the viewer stays).
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({file});
    // The opener and its viewer read nothing of ours and write where the program writes,
    // never into a buffer of ours.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(
        process, &QProcess::finished, process,
        [process, where, notOpened](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            // Ended with the program: no window may open any more, and the viewer stays.
            if (QCoreApplication::closingDown())
                return;
            if (status == QProcess::NormalExit && code == 0)
                qInfo("The desktop opened [%s]", qUtf8Printable(where));
            else if (status == QProcess::NormalExit)
                notOpened(opener + QStringLiteral(" ended with status %1").arg(code));
            else
                notOpened(opener + QStringLiteral(" crashed"));
        },
        Qt::DirectConnection);
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [process, notOpened](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            notOpened(process->errorString());
        },
        Qt::DirectConnection);
    process->start();
}
