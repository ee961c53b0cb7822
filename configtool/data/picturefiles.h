#pragma once

#include "imagedata.h"

#include <QDateTime>
#include <QString>

// Where the saved topology pictures live and how the tool touches them. A picture
// is always a file of the tool's own data folder, named by a safe file name: a
// path read from the list file or typed by the user never leads anywhere else.
namespace picturefiles {

// The tool's per-user data folder (it also holds the list file).
QString folder();

// "yyyy-MM-dd_hh-mm-ss" of the moment, and the picture name made from it: the picture of
// a run that not every player stored says so in its name.
QString stamp(const QDateTime &moment);
QString newPictureName(const QDateTime &moment, bool storedByEveryPlayer = true);

// A single file name: not empty, no "/", "\", NUL or other control character, no leading dot.
bool isSafeFileName(const QString &name);

struct Location {
    enum Status {
        Found,   // a regular file of the folder
        Missing, // nothing there (yet)
        Refused, // an unsafe name, a path that is not the folder's, a link or anything but a file
    };
    Status status = Refused;
    QString path; // folder + "/" + name, unless refused
};

// Where the entry's picture is: its Imgname in the folder, and only when its imgpath names that same file.
Location locate(const QString &folder, const ImageData &entry);

// What a row says when an entry's path is refused.
QString refusedText();

// Whether anything (a file, a link, a folder) is at the path; a link is not followed.
bool occupied(const QString &path);

// Moves a file to a name that must not exist yet; an empty text on success, else the reason.
QString renameNoReplace(const QString &from, const QString &to);

} // namespace picturefiles
