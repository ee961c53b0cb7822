/*
 * Reads and writes the layouts the two programs share. The advanced settings are parsed from the
 * root's attributes into a struct and built back into a one-element document. Pairs are read from
 * consecutive sibling elements. Every write goes through writeDocument, which hands the serialised
 * bytes to atomicfilewriter. updateAdvancedSettings joins these steps under the folder's settings
 * lock: it reads the file without following a link, parses it, takes each field the caller does
 * not own from the stored copy, and writes the merged result.
 */
#include "settingslayout.h"

#include "atomicfilewriter.h"
#include "nofollowfile.h"
#include "xmltext.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

namespace settingslayout {

namespace {

// At most 32 bytes of the attribute's UTF-8 text.
QByteArray keyAttribute(const QDomElement &element, const QString &name)
{
    // The cut is made after encoding, so the limit counts UTF-8 bytes, not characters: twenty
    // two-byte characters make 40 bytes and are cut to the limit.
    return element.attribute(name).toUtf8().left(VYX_KEY_LENGTH);
}

// The attribute's dotted IPv4 address; 0 when it is missing or holds anything else.
quint32 addressAttribute(const QDomElement &element, const QString &name)
{
    const QHostAddress address(element.attribute(name));
    return address.protocol() == QAbstractSocket::IPv4Protocol ? address.toIPv4Address() : 0;
}

} // namespace

bool schemaReadable(const QString &schemaPath)
{
    // Only tests that the file opens; the temporary QFile closes it again at the end of the
    // statement.
    return QFile(schemaPath).open(QIODevice::ReadOnly);
}

AdvancedSettings factoryAdvancedSettings()
{
    // Fields not set here keep the struct's defaults: no fail-over value (0) and an empty
    // application path.
    AdvancedSettings factory;
    factory.alwaysShow = 1;
    factory.enableWdt = 1;
    factory.timeOutValue = 300;
    return factory;
}

AdvancedSettings readAdvancedSettings(const QDomElement &root)
{
    AdvancedSettings settings;
    // No range check is made here: a time-out of 0 or 70000 comes back as it stands, and the
    // checks against minimumWatchdogTimeout and maximumWatchdogTimeout are left to the caller.
    settings.alwaysShow = xmltext::intAttribute(root, QStringLiteral("AlwaysShow"));
    settings.enableWdt = xmltext::intAttribute(root, QStringLiteral("EnableWDT"));
    settings.timeOutValue = xmltext::intAttribute(root, QStringLiteral("TimeOutValue"));
    settings.playerFailOverValue = xmltext::intAttribute(root, QStringLiteral("PlayerFailOverValue"));
    settings.applicationPath = root.attribute(QStringLiteral("ApplicationPath"));
    return settings;
}

QDomDocument advancedSettingsDocument(const AdvancedSettings &settings)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("AdvancedSetting"));
    root.setAttribute(QStringLiteral("AlwaysShow"), settings.alwaysShow);
    root.setAttribute(QStringLiteral("EnableWDT"), settings.enableWdt);
    root.setAttribute(QStringLiteral("TimeOutValue"), settings.timeOutValue);
    // The path is the only free text among the fields; stripping it keeps the written file
    // well-formed whatever characters the path holds.
    root.setAttribute(QStringLiteral("ApplicationPath"), xmltext::stripInvalidXmlChars(settings.applicationPath));
    root.setAttribute(QStringLiteral("PlayerFailOverValue"), settings.playerFailOverValue);
    document.appendChild(root);
    return document;
}

std::optional<AdvancedSettings> updateAdvancedSettings(const QString &path, const AdvancedSettings &mine,
                                                       int ownedFields, int mode,
                                                       std::chrono::milliseconds lockPatience)
{
    // The lock lasts until return, so the read, the merge and the write below all happen while it
    // is held, and a program taking the same lock cannot write in between and lose its fields.
    const SettingsFileLock lock(QFileInfo(path).absolutePath(), lockPatience);
    // Starting from mine means a file that is missing, unparsable or rooted in another element
    // yields mine whole.
    AdvancedSettings settings = mine;
    const std::optional<QByteArray> content = nofollowfile::readAll(path);
    const std::optional<QDomDocument> document = content ? xmltext::parseDocument(*content) : std::nullopt;
    if (document && document->documentElement().tagName() == QLatin1String("AdvancedSetting")) {
        const AdvancedSettings stored = readAdvancedSettings(document->documentElement());
        // A field is kept from the file when its flag is absent from ownedFields. With ownedFields
        // 0x6 (EnableWdtField | TimeOutValueField), enableWdt and timeOutValue come from mine and
        // the other three come from the file.
        const auto keep = [ownedFields](AdvancedField field) { return !(ownedFields & field); };
        if (keep(AlwaysShowField))
            settings.alwaysShow = stored.alwaysShow;
        if (keep(EnableWdtField))
            settings.enableWdt = stored.enableWdt;
        if (keep(TimeOutValueField))
            settings.timeOutValue = stored.timeOutValue;
        if (keep(ApplicationPathField))
            settings.applicationPath = stored.applicationPath;
        if (keep(PlayerFailOverValueField))
            settings.playerFailOverValue = stored.playerFailOverValue;
    }
    // A failed write returns nothing even though the merge succeeded; the file keeps its old
    // content.
    if (!writeDocument(path, advancedSettingsDocument(settings), mode))
        return std::nullopt;
    return settings;
}

QList<PairedInfoStruct> readPairs(const QDomElement &first)
{
    QList<PairedInfoStruct> pairs;
    // The walk stops at the first sibling with another tag name, so pair elements after it are not
    // read. A null first gives an empty list.
    for (QDomElement tag = first; !tag.isNull() && tag.tagName() == QLatin1String("PairedVYXsDetailTag");
         tag = tag.nextSiblingElement()) {
        PairedInfoStruct pair;
        pair.setSelfKey(keyAttribute(tag, QStringLiteral("SelfVyxKey")));
        pair.setPairedKey(keyAttribute(tag, QStringLiteral("PairedVYXKey")));
        pair.ip = addressAttribute(tag, QStringLiteral("SelfVyxIp"));
        pairs.append(pair);
    }
    return pairs;
}

bool writeDocument(const QString &path, const QDomDocument &document, int mode)
{
    QString reason;
    // The writer fills reason only for the warning below.
    if (atomicfilewriter::write(path, xmltext::serialize(document), mode, &reason))
        return true;
    qWarning("Settings file [%s] not written (%s); it keeps its content", qUtf8Printable(path), qUtf8Printable(reason));
    return false;
}

} // namespace settingslayout
