/*
 * Reports changes to the three watched settings files by checking their stat identity after their
 * folders change. The constructor records each file's path and current identity and watches each
 * distinct folder once. Every folder event restarts a single-shot timer, and its timeout runs
 * compare, which records and signals each file whose identity differs from the one seen.
 */
#include "sharedfileswatch.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <iterator>

namespace data {

namespace {

constexpr XML_FILE_TYPE watchedTypes[] = {XMLFileType::MONITORED_APPLICATIONS, XMLFileType::MONITORED_SERVERS,
                                          XMLFileType::ADVANCED_SETTINGS};

qint64 nanoseconds(const timespec &time)
{
    // Seconds and nanoseconds become one count: 2 s and 500 ns give 2000000500.
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

bool SharedFilesWatch::Identity::operator==(const Identity &other) const
{
    return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs
           && changedNs == other.changedNs;
}

SharedFilesWatch::SharedFilesWatch(const QString &programDirectory, QObject *parent) : QObject(parent)
{
    QStringList folders;
    for (const XML_FILE_TYPE type : watchedTypes) {
        const QString path = settingsfiles::filePath(programDirectory, type);
        paths.insert(type, path);
        seen.insert(type, identityOf(path));
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    if (!watcher.addPaths(folders).isEmpty())
        qWarning("Settings folder [%s] not watched: a change another program makes shows at the next start",
                 qUtf8Printable(folders.join(QStringLiteral("], ["))));
    settle.setSingleShot(true);
    settle.setInterval(settleMs);
    // start() restarts a running timer, so a burst of folder events closer together than settleMs
    // leads to one compare.
    connect(&watcher, &QFileSystemWatcher::directoryChanged, &settle, qOverload<>(&QTimer::start));
    connect(&settle, &QTimer::timeout, this, &SharedFilesWatch::compare);
}

SharedFilesWatch::Identity SharedFilesWatch::identityOf(const QString &path)
{
    struct stat info;
    // lstat describes a symbolic link itself, not its target. A failed call, as for a missing
    // file, yields the default identity with size -1, so a missing file equals itself and its
    // removal is told once.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Identity();
    return Identity{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

bool SharedFilesWatch::isUpToDate() const
{
    // Only compares and records nothing, so calling it never uses up a change that compare has
    // still to signal.
    return std::all_of(std::begin(watchedTypes), std::end(watchedTypes),
                       [this](XML_FILE_TYPE type) { return identityOf(paths.value(type)) == seen.value(type); });
}

void SharedFilesWatch::compare()
{
    for (const XML_FILE_TYPE type : watchedTypes) {
        const Identity now = identityOf(paths.value(type));
        if (now == seen.value(type))
            continue;
        // seen is updated before the signal, so a receiver that calls isUpToDate already counts
        // this file as told.
        seen.insert(type, now);
        Q_EMIT fileChanged(type);
    }
}

} // namespace data
