/*
 * Finds or creates the simulator's state directory, serializes access to it and moves the state
 * between disk and memory. A StateSession takes an exclusive flock on the directory's .lock file
 * in its constructor. Only then does it read and parse the state file, and it keeps the lock until
 * destruction, so one process's or thread's read, modify and save cannot interleave with
 * another's. save writes through writeFile's temporary file and rename, and logCall appends to
 * calls.log, both only while the session holds the lock.
 */
#include "statesession.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesksim {

namespace {

// Creates each prefix of path in turn with mode 0700, accepting ones that already exist; for
// "/a/b" it tries "/a" and then "/a/b", skipping the empty prefix before the leading slash. It
// succeeds only if the full path ends up as a directory.
bool makeDirectories(const std::string &path)
{
    std::string partial;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        partial = path.substr(0, end);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool stateDirectory(std::string &directory, std::string &error)
{
    const char *configured = std::getenv("VESK_SIM_DIR");
    if (configured && *configured) {
        directory = configured;
        if (!makeDirectories(directory)) {
            error = "cannot create state directory " + directory + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    const char *tmp = std::getenv("TMPDIR");
    directory = std::string(tmp && *tmp ? tmp : "/tmp") + "/vesk-sim-" + std::to_string(::getuid());
    // Only the last component is created here; the temporary folder itself must already exist.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create state directory " + directory + ": " + std::strerror(errno);
        return false;
    }
    // A shared temporary folder: someone else may have planted the name first.
    struct stat info {};
    // lstat rather than stat, so a symbolic link planted at this name is rejected instead of
    // followed; the mode test refuses any group or other write bit.
    if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 022) != 0) {
        error = "refusing state directory " + directory + ": not a private directory of this user";
        return false;
    }
    return true;
}

bool readFile(const std::string &path, std::string &content)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    content.clear();
    char buffer[4096];
    ssize_t got;
    // Reads until end of file and retries reads interrupted by a signal; any other error leaves
    // got negative, so the result is false while content keeps what was read so far.
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        content.append(buffer, std::size_t(got));
    }
    ::close(fd);
    return got == 0;
}

bool writeFile(const std::string &path, const std::string &content)
{
    const std::string temporary = path + ".tmp";
    // The temporary file sits next to the target so that the rename stays within one file system
    // and replaces the state in one step: readers see the old text or the new one, never a partial
    // write.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        written += std::size_t(n);
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

StateSession::StateSession()
{
    if (!stateDirectory(directory_, error_))
        return;
    // Opened read-only because flock needs no write access. On any failure in this constructor
    // lockFd_ stays -1, so ok() is false and save and logCall do nothing.
    const int fd = ::open(path(".lock").c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = "cannot open " + path(".lock") + ": " + std::strerror(errno);
        return;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            error_ = "cannot lock " + path(".lock") + ": " + std::strerror(errno);
            ::close(fd);
            return;
        }
    }
    lockFd_ = fd;
    // Loaded only after the lock is held; a missing or unreadable state file gives defaultState().
    state_ = readFile(path("state"), savedText_) ? parse(savedText_) : defaultState();
}

StateSession::~StateSession()
{
    if (lockFd_ >= 0)
        ::close(lockFd_); // releases the lock
}

bool StateSession::save()
{
    if (!ok())
        return false;
    const std::string text = serialize(state_);
    // Skips the write when nothing changed, so a session that only read the state leaves the file
    // untouched.
    if (text == savedText_)
        return true;
    if (!writeFile(path("state"), text))
        return false;
    savedText_ = text;
    return true;
}

void StateSession::logCall(const std::string &line)
{
    if (!ok())
        return;
    const int fd = ::open(path("calls.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string text = line + '\n';
    // One write per line: lines of several processes never interleave.
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

} // namespace vesksim
