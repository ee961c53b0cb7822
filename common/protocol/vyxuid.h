#pragma once

// The key (VyxUid) by which every player is known: announced by the service, logged
// by the configuration tool for the machine it runs on.

#include <QByteArray>
#include <QStringList>

// Where a machine keeps its unique id: D-Bus's copy first, as QSysInfo reads it, so that a
// key stays what it was; systemd's where the D-Bus package is not installed. Both hold the
// same id where both exist.
inline const QStringList machineIdFiles{QStringLiteral("/var/lib/dbus/machine-id"), QStringLiteral("/etc/machine-id")};

// The id of the first of files that holds one (32 hexadecimal characters at its start); empty
// when none does.
QByteArray machineUniqueIdFrom(const QStringList &files);
// The VyxUid of a machine: the MD5 digest of its unique id as 32 lower-case hexadecimal
// characters. An empty id still yields a key (that of empty input), which every machine
// without an id shares; that is logged as critical, once per process.
QByteArray vyxUidOf(const QByteArray &machineUniqueId);
// This machine's VyxUid, from machineIdFiles.
QByteArray ownVyxUid();
