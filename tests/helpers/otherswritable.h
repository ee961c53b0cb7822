#pragma once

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

} // namespace otherswritable

Q_DECLARE_METATYPE(otherswritable::Opening)
