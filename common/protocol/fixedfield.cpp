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

QByteArray wholeCharacters(const QByteArray &utf8, std::size_t maxBytes)
{
    QByteArray cut = utf8.left(qsizetype(std::min<std::size_t>(maxBytes, std::size_t(utf8.size()))));
    // The last character starts at the last byte that is no continuation byte (10xxxxxx);
    // a UTF-8 character has at most three of them.
    qsizetype start = cut.size();
    for (int continuations = 0; start > 0 && continuations < 4; ++continuations) {
        --start;
        if ((uchar(cut.at(start)) & 0xC0) != 0x80)
            break;
    }
    if (start == cut.size())
        return cut;
    const uchar lead = uchar(cut.at(start));
    const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (cut.size() - start < length)
        cut.truncate(start);
    return cut;
}

} // namespace fixedfield
