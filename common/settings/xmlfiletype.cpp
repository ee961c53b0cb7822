/*
 * Maps each file type to its file, schema and template names, and from those to paths in a program
 * directory. The three shared-folder types lie under sharedFolderName, other files directly in the
 * directory, and schemas and factory copies under "config". fileMode picks the write mode from the
 * same folder split. refusedAsWritableByOthers judges a file by its lstat owner and mode before a
 * store acts on it. removeStaleTemporaries asks atomicfilewriter to clear leftovers beside each
 * listed file.
 */
#include "xmlfiletype.h"

#include "atomicfilewriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace settingsfiles {

QString fileName(XML_FILE_TYPE type)
{
    // A value outside the enumeration matches no case and gets the empty name, which filePath
    // turns into an empty path.
    switch (type) {
    case XMLFileType::MONITORED_APPLICATIONS: return QStringLiteral("WatchDogTimer.data.xml");
    case XMLFileType::ADVANCED_SETTINGS: return QStringLiteral("Advanced.settings.xml");
    case XMLFileType::PLATFORM_CAPABILITY: return QStringLiteral("Dependency.settings.xml");
    case XMLFileType::EDID_SETTINGS: return QStringLiteral("EDID.settings.xml");
    case XMLFileType::DEVICE_STATE: return QStringLiteral("VyxState.settings.xml");
    case XMLFileType::SAVED_TOPOLOGIES: return QStringLiteral("ImageSetting.xml");
    case XMLFileType::FAILOVER_PLATFORMS: return QStringLiteral("VyxPlayerFailover.xml");
    case XMLFileType::PAIRING: return QStringLiteral("PairedInfoDetails.xml");
    case XMLFileType::MONITORED_SERVERS: return QStringLiteral("ServerMontoringDataFile.xml");
    }
    return QString();
}

QString schemaName(XML_FILE_TYPE type)
{
    switch (type) {
    case XMLFileType::MONITORED_APPLICATIONS: return QStringLiteral("WatchDogTimer-data-schema-definition.xsd");
    case XMLFileType::ADVANCED_SETTINGS: return QStringLiteral("advanced-settings-schema-definition.xsd");
    case XMLFileType::PLATFORM_CAPABILITY: return QStringLiteral("Dependency-settings-schema-definition.xsd");
    case XMLFileType::EDID_SETTINGS: return QStringLiteral("EDID-settings-schema-definition.xsd");
    case XMLFileType::DEVICE_STATE: return QStringLiteral("VyxState-settings-schema-definition.xsd");
    case XMLFileType::FAILOVER_PLATFORMS: return QStringLiteral("VyxPlayerFailover-schema-definition.xsd");
    case XMLFileType::PAIRING: return QStringLiteral("PairedInfo-schema-definition.xsd");
    case XMLFileType::MONITORED_SERVERS: return QStringLiteral("ServerMonitoringDataSchemaFile-schema-definition.xsd");
    case XMLFileType::SAVED_TOPOLOGIES: return QStringLiteral("Image-Setting-schema-definition.xsd");
    }
    return QString();
}

bool inSharedFolder(XML_FILE_TYPE type)
{
    // This must list the same three types as the loop in pathOf, or a file's mode and its folder
    // would disagree.
    return type == XMLFileType::MONITORED_APPLICATIONS || type == XMLFileType::ADVANCED_SETTINGS
           || type == XMLFileType::MONITORED_SERVERS;
}

QString pathOf(const QString &programDirectory, const QString &fileName)
{
    // The match is by name rather than type, so one function places both files and templates. Both
    // template types are among these three, so "WatchDogApplicationXMLFormat.xml" resolves to
    // <directory>/shared/WatchDogApplicationXMLFormat.xml.
    for (XML_FILE_TYPE type :
         {XMLFileType::MONITORED_APPLICATIONS, XMLFileType::ADVANCED_SETTINGS, XMLFileType::MONITORED_SERVERS}) {
        if (fileName == settingsfiles::fileName(type) || fileName == templateName(type))
            return programDirectory + QLatin1Char('/') + QLatin1String(sharedFolderName) + QLatin1Char('/') + fileName;
    }
    return programDirectory + QLatin1Char('/') + fileName;
}

QString filePath(const QString &programDirectory, XML_FILE_TYPE type)
{
    const QString name = fileName(type);
    // An unknown type gives an empty path rather than the bare directory with a trailing slash.
    return name.isEmpty() ? QString() : pathOf(programDirectory, name);
}

QString schemaPath(const QString &programDirectory, XML_FILE_TYPE type)
{
    const QString name = schemaName(type);
    // Schemas always lie in "config", including those of shared-folder files.
    return name.isEmpty() ? QString() : programDirectory + QStringLiteral("/config/") + name;
}

QString factoryCopyPath(const QString &programDirectory, const QString &fileName)
{
    // Factory copies are found by name alone, flat in "config", wherever the live file lies.
    return programDirectory + QStringLiteral("/config/") + fileName;
}

QString templateName(XML_FILE_TYPE type)
{
    switch (type) {
    case XMLFileType::MONITORED_APPLICATIONS: return QStringLiteral("WatchDogApplicationXMLFormat.xml");
    case XMLFileType::MONITORED_SERVERS: return QStringLiteral("ServerMonitoringDataFormatFile.xml");
    // Only two types have templates; the empty name makes templatePath and templateSchemaPath
    // empty for every other type.
    default: return QString();
    }
}

QString templateSchemaName(XML_FILE_TYPE type)
{
    switch (type) {
    case XMLFileType::MONITORED_APPLICATIONS:
        return QStringLiteral("WatchDogApplicationXMLFormat-schema-definition.xsd");
    case XMLFileType::MONITORED_SERVERS:
        return QStringLiteral("ServerMonitoringDataFormatSchemaFile-schema-definition.xsd");
    default: return QString();
    }
}

QString templatePath(const QString &programDirectory, XML_FILE_TYPE type)
{
    const QString name = templateName(type);
    return name.isEmpty() ? QString() : pathOf(programDirectory, name);
}

QString templateSchemaPath(const QString &programDirectory, XML_FILE_TYPE type)
{
    const QString name = templateSchemaName(type);
    return name.isEmpty() ? QString() : programDirectory + QStringLiteral("/config/") + name;
}

int fileMode(XML_FILE_TYPE type)
{
    // For example, ADVANCED_SETTINGS is written 0664 (the group may write) and PAIRING is written
    // 0644.
    return inSharedFolder(type) ? sharedFileMode : singleWriterFileMode;
}

namespace {

// A file of another account with the group of its folder, a folder of root's where that
// group, and nobody else, may make files (the shared folder): only root or a member of the
// group can have put it there, and nobody outside the group may write it.
bool madeByAMemberOfTheFoldersGroup(const QString &path, const struct stat &info)
{
    // stat, not lstat, is used here, so a folder reached through a symbolic link is judged by its
    // target. A folder that cannot be stat'ed refuses the file.
    struct stat folder;
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0)
        return false;
    // All four conditions must hold. A folder root:suite 0775 accepts another user's file of group
    // suite; the same file with any other group is refused.
    return folder.st_uid == 0 && (folder.st_mode & S_IWGRP) && !(folder.st_mode & S_IWOTH)
           && info.st_gid == folder.st_gid;
}

} // namespace

bool refusedAsWritableByOthers(const QString &path)
{
    struct stat info;
    // lstat judges a symbolic link itself, so a link, a folder, a missing file or an empty path (a
    // type without a template) returns false and is left to the other checks.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Others must not have write permission, and the owner must be root, this process's effective
    // user, or a group member as judged above. Mode 0666 is refused whoever owns the file; a 0644
    // file of another account outside the shared folder is refused.
    if (!(info.st_mode & S_IWOTH)
        && (info.st_uid == 0 || info.st_uid == ::geteuid() || madeByAMemberOfTheFoldersGroup(path, info)))
        return false;
    // The 07777 mask keeps the permission bits and the set-id and sticky bits for the log line.
    qWarning("Settings file [%s] not used: others than root and its group may write it (owner %u, mode %04o)",
             qUtf8Printable(path), unsigned(info.st_uid), unsigned(info.st_mode & 07777));
    return true;
}

void removeStaleTemporaries(const QString &programDirectory, const QList<XML_FILE_TYPE> &types)
{
    for (const XML_FILE_TYPE type : types) {
        // Leftovers are looked for beside each file path only; template paths are not part of this
        // walk.
        const QString path = filePath(programDirectory, type);
        // Nothing is logged for a file without leftovers (count 0).
        if (const int removed = atomicfilewriter::removeStaleTemporaries(path))
            qInfo("Removed %d stale temporary files of [%s]", removed, qUtf8Printable(path));
    }
}

} // namespace settingsfiles
