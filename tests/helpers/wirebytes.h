#pragma once

#include <QByteArray>
#include <QtGlobal>

// Hand-written wire bytes for golden comparisons.
namespace wirebytes {

// A 32-bit integer in little-endian order, as the players' datagrams carry it.
inline QByteArray le(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

inline QByteArray zeros(int count)
{
    return QByteArray(count, '\0');
}

} // namespace wirebytes
