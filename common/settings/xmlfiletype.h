#pragma once

#include <QList>
#include <QString>

// The suite's numbering of its settings files; values are fixed.
namespace XMLFileType {
enum XML_FILE_TYPE : int {
    MONITORED_APPLICATIONS = 0,
    ADVANCED_SETTINGS = 1,
    PLATFORM_CAPABILITY = 2,
    EDID_SETTINGS = 3,
    DEVICE_STATE = 4,
    SAVED_TOPOLOGIES = 5,
    FAILOVER_PLATFORMS = 6,
    PAIRING = 7,
    MONITORED_SERVERS = 8,
};
}
using XMLFileType::XML_FILE_TYPE;

namespace settingsfiles {

// The file's name ("Advanced.settings.xml"); empty for an unknown type.
QString fileName(XML_FILE_TYPE type);
// The schema's name in the config folder; empty where the suite has none.
QString schemaName(XML_FILE_TYPE type);

// The files the desktop users write lie in this folder of the program directory: the
// advanced settings (the service writes them too) and the monitoring application's own
// files with their templates. Installed, it is a folder of the suite's group, which may
// create files in it, so that every save can replace its file whole; root reads settings
// from it, never a program or a command. Every other settings file lies in the program
// directory itself; schemas and factory copies in its "config" folder.
inline constexpr char sharedFolderName[] = "shared";
// Whether the type's file (and template) lie in the shared folder.
bool inSharedFolder(XML_FILE_TYPE type);
// The path of the settings file or template of that name, wherever it lies.
QString pathOf(const QString &programDirectory, const QString &fileName);

QString filePath(const QString &programDirectory, XML_FILE_TYPE type);
QString schemaPath(const QString &programDirectory, XML_FILE_TYPE type);
QString factoryCopyPath(const QString &programDirectory, const QString &fileName);

// The monitored-applications and monitored-servers files keep the layout of one
// entry in a template file beside them, with a schema of its own in "config".
// Both names are empty for the other types.
QString templateName(XML_FILE_TYPE type);
QString templateSchemaName(XML_FILE_TYPE type);
QString templatePath(const QString &programDirectory, XML_FILE_TYPE type);
QString templateSchemaPath(const QString &programDirectory, XML_FILE_TYPE type);

// The files of the shared folder are written by the desktop users of the suite's group
// (the advanced settings by the root service too), so their group may write them; a
// rewrite keeps the group the file has. Every other file has one writer, the service:
// readable by all, writable by its owner alone, so no local user can re-pair the player
// or change the platform list the service trusts.
inline constexpr int sharedFileMode = 0664;
inline constexpr int singleWriterFileMode = 0644;

// Whether a settings file may be written by others than root, this process's user and
// the file's group (which only root or the file's owner chooses). Such a file is not
// acted on: neither read, nor restored, nor rewritten; one line says why. A file of
// another account is taken as a member's of its folder's group when it has that group and
// the folder is root's, writable by that group and not by others (the shared folder): only
// root and the group can have put it there. A missing file, or anything but a regular
// file, is not judged here.
bool refusedAsWritableByOthers(const QString &path);

// The mode a settings file of the type is written with.
int fileMode(XML_FILE_TYPE type);

// At a program's start: removes the temporary files that its killed writes of these
// files left in the program directory, and logs each file that had some.
void removeStaleTemporaries(const QString &programDirectory, const QList<XML_FILE_TYPE> &types);

} // namespace settingsfiles
