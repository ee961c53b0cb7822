/*
 * Puts a shell script named xdg-open, with a status file, in a temporary folder and inserts that
 * folder second on PATH. Each run of the script appends its argument to a files record and waits
 * while a held file exists. It then exits with the stored status. hold() and release() create and
 * remove that file, and the destructor releases and restores PATH.
 */
#include "standinopener.h"

#include <QFile>

namespace {

// The script finds status, files and held next to itself, so only the folder on PATH ties it to
// this object.
const QByteArray script = "#!/bin/sh\n"
                          "folder=$(dirname \"$0\")\n"
                          "status=$(cat \"$folder/status\")\n"
                          "printf '%s\\n' \"$1\" >>\"$folder/files\"\n"
                          "while [ -e \"$folder/held\" ]; do sleep 0.05; done\n"
                          "exit \"$status\"\n";

bool writeFile(const QString &name, const QByteArray &content)
{
    QFile file(name);
    // A short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

StandInOpener::StandInOpener(int exitStatus) : path(qgetenv("PATH"))
{
    const QString opener = folder.filePath(QStringLiteral("xdg-open"));
    valid = folder.isValid() && writeFile(opener, script)
            && QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            && writeFile(folder.filePath(QStringLiteral("status")), QByteArray::number(exitStatus) + '\n');
    // The folder goes right after the first entry: "/fake:/usr/bin" becomes
    // "/fake:<folder>:/usr/bin"; a PATH with no colon is taken whole as the first entry.
    const qsizetype firstEnd = path.indexOf(':');
    const QByteArray fakes = firstEnd < 0 ? path : path.left(firstEnd);
    const QByteArray rest = firstEnd < 0 ? QByteArray() : path.mid(firstEnd);
    qputenv("PATH", fakes + ':' + QFile::encodeName(folder.path()) + rest);
}

StandInOpener::~StandInOpener()
{
    // Releasing first lets held scripts end before PATH is restored.
    release();
    qputenv("PATH", path);
}

void StandInOpener::hold()
{
    // Once a write has failed, valid stays false.
    valid = writeFile(folder.filePath(QStringLiteral("held")), QByteArray()) && valid;
}

void StandInOpener::release()
{
    QFile::remove(folder.filePath(QStringLiteral("held")));
}

QStringList StandInOpener::files() const
{
    QFile file(folder.filePath(QStringLiteral("files")));
    // Before the first start there is no record, giving an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList files = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Each record ends with a newline, so split leaves an empty last item: "a\nb\n" gives
    // ["a","b",""], trimmed to ["a","b"].
    files.removeLast();
    return files;
}
