#include "settingsfilelock.h"

#include <QDebug>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t lockFileMode = 0660;
constexpr std::chrono::milliseconds pollInterval{5};

// Set when a holder outlasted the patience; cleared once the lock is taken again.
std::atomic_bool holderPassedOver{false};

// The lock file, made where missing; -1 when it cannot be opened or is not a regular file.
int openLockFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, lockFileMode);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // The umask may have taken the group's bits; others must not open it, whoever made it.
    if ((info.st_mode & 07777) != lockFileMode && (info.st_uid == ::geteuid() || ::geteuid() == 0))
        ::fchmod(fd, lockFileMode);
    return fd;
}

bool tryLock(int fd)
{
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

SettingsFileLock::SettingsFileLock(const QString &folder, std::chrono::milliseconds patience)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(fileName);
    descriptor = openLockFile(path);
    if (descriptor < 0)
        return;
    const auto giveUpAt = std::chrono::steady_clock::now() + patience;
    const bool wait = !holderPassedOver.load();
    int failure = 0;
    while (!(held = tryLock(descriptor))) {
        failure = errno;
        if (failure != EWOULDBLOCK || !wait || std::chrono::steady_clock::now() >= giveUpAt)
            break;
        std::this_thread::sleep_for(pollInterval);
    }
    if (held) {
        if (holderPassedOver.exchange(false))
            qInfo("Settings lock [%s] taken again", qUtf8Printable(path));
    } else if (wait) {
        holderPassedOver = true;
        qWarning("Settings lock [%s] not taken within %lld ms (%s): saving without it", qUtf8Printable(path),
                 qlonglong(patience.count()), failure == EWOULDBLOCK ? "another program holds it" : strerror(failure));
    }
}

SettingsFileLock::~SettingsFileLock()
{
    // Closing the descriptor releases the lock.
    if (descriptor >= 0)
        ::close(descriptor);
}
