/*
 * Binds the heartbeat port on every IPv4 address at construction, shared with the service's own
 * account only.
 */
#include "heartbeatport.h"

#include <QHostAddress>

namespace heartbeat {

HeartbeatPort::HeartbeatPort(quint16 port)
    : binding(&socket, QHostAddress(QHostAddress::AnyIPv4), port, QStringLiteral("Heartbeat port bind %1 failed: %2"),
              nullptr, FixedPortBinding::Sharing::OwnAccount)
{
    binding.bind();
}

} // namespace heartbeat
