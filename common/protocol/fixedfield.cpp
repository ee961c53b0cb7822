#include "fixedfield.h"

#include <safeclib/safe_mem_lib.h>
#include <safeclib/safe_str_lib.h>

#include <algorithm>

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
    if (fieldSize == 0)
        return QByteArray();
    return QByteArray(field, static_cast<qsizetype>(strnlen_s(field, fieldSize)));
}

} // namespace fixedfield
