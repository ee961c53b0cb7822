#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <optional>

namespace xmltext {

// Removes every character that XML 1.0 cannot hold (control characters other
// than tab, line feed and carriage return, unpaired surrogates, U+FFFE, U+FFFF),
// so a text from a datagram or a user cannot make a settings file invalid.
QString stripInvalidXmlChars(const QString &text);
// A zero-terminated byte string of a record (a key, an EDID) as attribute text: up to its
// first zero byte, without what XML cannot hold.
QString byteStringText(const QByteArray &bytes);

// A base-10 integer attribute; missing, empty or non-numeric reads as 0.
int intAttribute(const QDomElement &element, const QString &name);

// A settings document read from bytes: nothing when they are not well-formed XML
// or hold a document type declaration (settings files have none, so one means a
// crafted file, and no entity it declares is ever expanded).
std::optional<QDomDocument> parseDocument(const QByteArray &content);

// The settings files' serialisation: indentation 1, no XML declaration.
QByteArray serialize(const QDomDocument &document);

} // namespace xmltext
