/*
 * Reads and writes the file that holds the addresses of pair-table entries, matching each entry by
 * both of its keys. readInto fills only addresses that are still zero. write stores only pairs
 * with a non-zero address and removes the file when none has one. remove treats a missing file as
 * success.
 */
#include "pairaddressfile.h"

#include "settings/nofollowfile.h"
#include "settings/schemavalidator.h"
#include "settings/settingslayout.h"
#include "settings/xmlfiletype.h"
#include "settings/xmltext.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QHostAddress>

namespace pairaddressfile {

namespace {

// Both keys must match, so an entry stored for one pairing never gives its address to another pair
// that shares its self key.
bool samePair(const PairedInfoStruct &a, const PairedInfoStruct &b)
{
    return a.selfKey() == b.selfKey() && a.pairedKey() == b.pairedKey();
}

} // namespace

QString path(const QString &programDirectory)
{
    return programDirectory + QLatin1Char('/') + QLatin1String(fileName);
}

QDomElement pairTag(QDomDocument &document, const PairedInfoStruct &pair)
{
    QDomElement tag = document.createElement(QStringLiteral("PairedVYXsDetailTag"));
    tag.setAttribute(QStringLiteral("SelfVyxKey"), xmltext::byteStringText(pair.selfKey()));
    tag.setAttribute(QStringLiteral("PairedVYXKey"), xmltext::byteStringText(pair.pairedKey()));
    return tag;
}

void readInto(const QString &programDirectory, QList<PairedInfoStruct> &pairs)
{
    const QString file = path(programDirectory);
    // A missing file leaves the pairs untouched, and so does a file refused as writable by others;
    // that file is left in place.
    if (!QFile::exists(file) || settingsfiles::refusedAsWritableByOthers(file))
        return;
    const std::optional<QByteArray> content = nofollowfile::readAll(file);
    const QString schema = settingsfiles::factoryCopyPath(programDirectory, QLatin1String(schemaName));
    // Both unreadable content and a schema failure delete the file; a parse failure after a
    // successful validation just returns and keeps the file.
    if (!content || !schemavalidator::isValid(*content, schema)) {
        qWarning("Pair addresses file [%s] invalid: deleted, the pair table stands without its addresses",
                 qUtf8Printable(file));
        remove(programDirectory);
        return;
    }
    const std::optional<QDomDocument> document = xmltext::parseDocument(*content);
    if (!document)
        return;
    const QList<PairedInfoStruct> stored = settingslayout::readPairs(document->documentElement().firstChildElement());
    for (PairedInfoStruct &pair : pairs) {
        for (const PairedInfoStruct &entry : stored) {
            // The zero check means the first matching stored entry wins, and an address the table
            // already holds is never overwritten.
            if (pair.ip == 0 && samePair(pair, entry))
                pair.ip = entry.ip;
        }
    }
}

bool write(const QString &programDirectory, const QList<PairedInfoStruct> &pairs)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("ConfiguredVYXAddresses"));
    for (const PairedInfoStruct &pair : pairs) {
        if (pair.ip == 0)
            continue;
        QDomElement tag = pairTag(document, pair);
        tag.setAttribute(QStringLiteral("SelfVyxIp"), QHostAddress(pair.ip).toString());
        root.appendChild(tag);
    }
    // With no addressed pair, the file is removed rather than written empty, and write returns the
    // result of that removal.
    if (!root.hasChildNodes())
        return remove(programDirectory);
    document.appendChild(root);
    return settingslayout::writeDocument(path(programDirectory), document, settingsfiles::singleWriterFileMode);
}

bool remove(const QString &programDirectory)
{
    const QString file = path(programDirectory);
    return !QFile::exists(file) || QFile::remove(file);
}

} // namespace pairaddressfile
