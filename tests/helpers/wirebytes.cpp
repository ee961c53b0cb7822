#include "wirebytes.h"

QByteArray le(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

QByteArray zeros(int count)
{
    return QByteArray(count, '\0');
}
