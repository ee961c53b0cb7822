#pragma once

#include <QString>

namespace anyhostcookie {

// A node of the simulated LAN has a host name of its own, so the X server's cookie, filed
// under this host's name, would not be found there: writes the same cookie for any host
// into the file. False when xauth could not list or merge it.
bool write(const QString &file);

} // namespace anyhostcookie
