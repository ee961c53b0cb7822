/*
 * Fills a zeroed sockaddr_un. The returned length ends at the name's last byte, since every byte
 * within it belongs to the abstract name.
 */
#include "abstractsocketaddress.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

socklen_t abstractSocketAddress(const QByteArray &name, sockaddr_un *address)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    const size_t length = std::min(size_t(name.size()), sizeof(address->sun_path) - 1);
    std::memcpy(address->sun_path + 1, name.constData(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}
