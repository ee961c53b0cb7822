#pragma once

// The parts of this device's announced identity that come from the machine itself:
// its key (VyxUid) and its host name as the 33-byte fields carry them.

#include <QByteArray>
#include <QString>

namespace playerfailover::deviceidentity {

// The VyxUid of a machine: the MD5 digest of its unique id as 32 lower-case hexadecimal
// characters. An empty id still yields a key (that of empty input), which every machine
// without an id shares; that is logged as critical, once per process.
QByteArray vyxUidOf(const QByteArray &machineUniqueId);
// This machine's VyxUid (QSysInfo::machineUniqueId).
QByteArray ownVyxUid();

// The host-name field's text: at most the first 32 bytes of the name in UTF-8.
QByteArray hostNameFieldOf(const QString &hostName);
// This machine's current host name, so cut (QSysInfo::machineHostName).
QByteArray ownHostName();

} // namespace playerfailover::deviceidentity
