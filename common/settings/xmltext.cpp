/*
 * Text helpers for the settings XML. They filter out characters XML 1.0 cannot hold, read integer
 * attributes, parse bytes into a document after refusing one with a document type declaration, and
 * produce the single serialisation every settings file is written with.
 */
#include "xmltext.h"

#include <QXmlStreamReader>

namespace xmltext {

namespace {

bool isXmlChar(char32_t c)
{
    // These are the character ranges of XML 1.0. They leave out surrogate code units (D800 to
    // DFFF), U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

QString stripInvalidXmlChars(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid pair is judged as one code point and kept or dropped whole. A lone surrogate
        // fails both branches and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t codePoint = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (isXmlChar(codePoint)) {
                result.append(c);
                result.append(text.at(i + 1));
            }
            // The low half is skipped even when the pair was dropped.
            ++i;
        } else if (!c.isSurrogate() && isXmlChar(c.unicode())) {
            result.append(c);
        }
    }
    return result;
}

QString byteStringText(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return stripInvalidXmlChars(QString::fromUtf8(end < 0 ? bytes : bytes.left(end)));
}

int intAttribute(const QDomElement &element, const QString &name)
{
    bool ok = false;
    // A value outside int's range also fails, so "99999999999" reads as 0.
    const int value = element.attribute(name).toInt(&ok, 10);
    return ok ? value : 0;
}

std::optional<QDomDocument> parseDocument(const QByteArray &content)
{
    // The prolog ends at the root element; a declaration can only stand before it.
    QXmlStreamReader prolog(content);
    // The loop stops at the root element; a DTD token before it refuses the document before QDom
    // sees it.
    while (!prolog.atEnd() && prolog.readNext() != QXmlStreamReader::StartElement) {
        if (prolog.tokenType() == QXmlStreamReader::DTD)
            return std::nullopt;
    }
    if (prolog.hasError())
        return std::nullopt;
    QDomDocument document;
    // The full parse comes only after the prolog check, so setContent never sees a document type
    // declaration.
    if (!document.setContent(content))
        return std::nullopt;
    return document;
}

QByteArray serialize(const QDomDocument &document)
{
    return document.toByteArray(1);
}

} // namespace xmltext
