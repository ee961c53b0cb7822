#pragma once

#include "settings/xmlfiletype.h"

#include <QList>
#include <QMetaType>
#include <QString>

// A settings file that accounts other than root and its group may write, in the two ways
// the settings stores must refuse one: left open to all by an older release, or another
// user's file.
namespace otherswritable {

enum class Opening { OpenToAll, AnotherOwner };

QList<Opening> openings();
const char *name(Opening opening);
// Whether this process can open a file so: only root gives a file to another owner.
bool possible(Opening opening);
// Gives the file at the path the opening (0666; or owner and group nobody, mode kept).
bool apply(const QString &path, Opening opening);
// The line a store logs when it refuses the file (its mode is 0644 before AnotherOwner).
QString refusalLine(const QString &path, Opening opening);

// One settings file of a refusal table: the data file of the type, or its template.
struct File {
    const char *label;
    XML_FILE_TYPE type;
    bool isTemplate = false;
};
// The columns "type" (int), "isTemplate" (bool), "opening" and "garbage" (bool), and one row
// per file, opening and content (what the file may hold, or garbage).
void addRows(const QList<File> &files);

// The current row of such a table.
struct Row {
    XML_FILE_TYPE type;
    bool isTemplate;
    Opening opening;
    bool garbage;
};
Row fetchRow();

} // namespace otherswritable

Q_DECLARE_METATYPE(otherswritable::Opening)
