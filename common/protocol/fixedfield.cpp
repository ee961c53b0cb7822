#include "fixedfield.h"

#include <safeclib/safe_mem_lib.h>

#include <algorithm>
#include <cstring>

namespace fixedfield {

namespace {

void zeroFill(char *field, std::size_t fieldSize)
{
    if (fieldSize > 0)
        memset_s(field, fieldSize, 0, fieldSize);
}

void copyBytes(char *field, std::size_t fieldSize, const QByteArray &text, std::size_t count)
{
    if (count > 0)
        memcpy_s(field, fieldSize, text.constData(), count);
}

} // namespace

void copyTruncated(char *field, std::size_t fieldSize, const QByteArray &text)
{
    zeroFill(field, fieldSize);
    if (fieldSize == 0)
        return;
    copyBytes(field, fieldSize, text, std::min<std::size_t>(text.size(), fieldSize - 1));
}

bool copyIfFits(char *field, std::size_t fieldSize, const QByteArray &text, std::size_t maxLength)
{
    zeroFill(field, fieldSize);
    const std::size_t limit = std::min(maxLength, fieldSize);
    if (static_cast<std::size_t>(text.size()) > limit)
        return false;
    copyBytes(field, fieldSize, text, text.size());
    return true;
}

QByteArray text(const char *field, std::size_t fieldSize)
{
    // Not strnlen_s: it answers 0 for a bound over its own maximum (32 KiB), which
    // would read a long datagram's text as empty.
    if (fieldSize == 0)
        return QByteArray();
    const void *end = std::memchr(field, 0, fieldSize);
    const std::size_t length = end ? std::size_t(static_cast<const char *>(end) - field) : fieldSize;
    return QByteArray(field, static_cast<qsizetype>(length));
}

} // namespace fixedfield
