#pragma once

#include <QByteArray>
#include <QtGlobal>

// Hand-written wire bytes for tests.
QByteArray le(quint32 value);  // a 32-bit integer, little-endian
QByteArray zeros(int count);
