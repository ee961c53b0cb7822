#pragma once

// The key (VyxUid) by which every player is known: announced by the service, logged
// by the configuration tool for the machine it runs on.

#include <QByteArray>

// The VyxUid of a machine: the MD5 digest of its unique id as 32 lower-case hexadecimal
// characters. An empty id still yields a key (that of empty input), which every machine
// without an id shares; that is logged as critical, once per process.
QByteArray vyxUidOf(const QByteArray &machineUniqueId);
// This machine's VyxUid (QSysInfo::machineUniqueId).
QByteArray ownVyxUid();
