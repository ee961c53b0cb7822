/*
 * Keeps bytes 0x20 to 0x7E except <, > and &, one character per kept byte; control bytes and any
 * byte of 0x80 or more are dropped.
 */
#include "displaytext.h"

namespace displaytext {

QString plain(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const bool printable = byte >= 0x20 && byte <= 0x7E;
        const bool markup = byte == '<' || byte == '>' || byte == '&';
        if (printable && !markup)
            text.append(QLatin1Char(byte));
    }
    return text;
}

} // namespace displaytext
