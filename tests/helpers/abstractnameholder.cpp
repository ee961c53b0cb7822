#include "abstractnameholder.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

AbstractNameHolder::AbstractNameHolder(const QByteArray &name, uid_t uid, gid_t gid)
{
    if (::geteuid() != 0)
        return;
    // Worked out before the fork: the child makes system calls only.
    sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    const size_t length = std::min(size_t(name.size()), sizeof(address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, name.constData(), length);
    const auto addressLength = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);

    int down[2];
    int up[2];
    if (::pipe2(down, O_CLOEXEC) != 0)
        return;
    if (::pipe2(up, O_CLOEXEC) != 0) {
        ::close(down[0]);
        ::close(down[1]);
        return;
    }
    child = ::fork();
    if (child == 0) {
        ::close(down[1]);
        ::close(up[0]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool held = ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0
                          && ::setresuid(uid, uid, uid) == 0 && fd >= 0
                          && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), addressLength) == 0
                          && ::listen(fd, 16) == 0;
        const char word = held ? '1' : '0';
        if (::write(up[1], &word, 1) != 1 || !held)
            ::_exit(1);
        // Until the parent closes its end.
        for (;;) {
            char ignored;
            const ssize_t got = ::read(down[0], &ignored, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                ::_exit(0);
        }
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild = down[1];
    if (child < 0) {
        ::close(up[0]);
        return;
    }
    char word = '0';
    ssize_t got;
    do {
        got = ::read(up[0], &word, 1);
    } while (got < 0 && errno == EINTR);
    ::close(up[0]);
    listening = child > 0 && got == 1 && word == '1';
}

AbstractNameHolder::~AbstractNameHolder()
{
    if (toChild >= 0)
        ::close(toChild);
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}
