/*
 * Turns outside text into something safe to show on one line. oneLine works code point by code
 * point, folding line breaks into blanks and dropping invisible categories; plain keeps only
 * printable ASCII bytes other than markup characters.
 */
#include "displaytext.h"

#include <QList>

namespace displaytext {

namespace {

bool breaksTheLine(char32_t c, QChar::Category category)
{
    return category == QChar::Separator_Line || category == QChar::Separator_Paragraph
           || (category == QChar::Other_Control && QChar::isSpace(c));
}

bool isShown(QChar::Category category)
{
    switch (category) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned: return false;
    default: return true;
    }
}

} // namespace

QString oneLine(QStringView text)
{
    QString line;
    line.reserve(text.size());
    bool inBreak = false;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (breaksTheLine(c, category)) {
            // Only the first break of a run adds a blank: "a\r\n\tb" gives "a b", and leading
            // breaks give a leading blank.
            if (!inBreak)
                line.append(QLatin1Char(' '));
            inBreak = true;
        } else if (isShown(category)) {
            line.append(QStringView(QChar::fromUcs4(c)));
            // A removed character does not end a run of breaks, so "\n", U+200B, "\n" gives one
            // blank.
            inBreak = false;
        }
    }
    return line;
}

QString plain(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // char may be signed, so bytes of 0x80 and above are negative and fail the range test
        // either way.
        const bool printable = byte >= 0x20 && byte <= 0x7E;
        const bool markup = byte == '<' || byte == '>' || byte == '&';
        if (printable && !markup)
            text.append(QLatin1Char(byte));
    }
    return text;
}

} // namespace displaytext
