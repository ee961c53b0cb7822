#pragma once

// This device's host name as the 33-byte announcement field carries it. Its key is
// ownVyxUid() (protocol/vyxuid.h), shared with the configuration tool.

#include <QByteArray>
#include <QString>

namespace playerfailover::deviceidentity {

// The host-name field's text: the name in UTF-8, cut to at most 32 bytes of whole characters.
QByteArray hostNameFieldOf(const QString &hostName);
// This machine's current host name, so cut (QSysInfo::machineHostName).
QByteArray ownHostName();

} // namespace playerfailover::deviceidentity
