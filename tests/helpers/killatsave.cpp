// Preloaded into a program (LD_PRELOAD) to stop it dead at the last step of a save of one
// file, as a power cut or kill -9 at that moment would: the program is killed when it is
// about to cut the file to its new length (a rewrite in place) or to rename another file
// over it (a replacement), whichever it does. VESK_KILL_AT_SAVE_OF names the file (its
// name without the folder); without it nothing changes.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool namesTheFile(const char *path)
{
    const char *target = std::getenv("VESK_KILL_AT_SAVE_OF");
    if (!target || !*target || !path)
        return false;
    const char *slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, target) == 0;
}

void killIfItNamesTheFile(const char *path)
{
    if (namesTheFile(path))
        ::raise(SIGKILL);
}

void killIfItIsTheFile(int fd)
{
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return;
    path[length] = '\0';
    killIfItNamesTheFile(path);
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int ftruncate(int fd, off_t length) noexcept
{
    killIfItIsTheFile(fd);
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    return real(fd, length);
}

int ftruncate64(int fd, off64_t length) noexcept
{
    killIfItIsTheFile(fd);
    static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
    return real(fd, length);
}

int rename(const char *from, const char *to) noexcept
{
    killIfItNamesTheFile(to);
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    return real(from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to) noexcept
{
    killIfItNamesTheFile(to);
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags) noexcept
{
    killIfItNamesTheFile(to);
    static const auto real = next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    return real(fromFolder, from, toFolder, to, flags);
}

} // extern "C"
