#pragma once

#include <QMetaType>

#include <string>

// One saved topology picture, as the saved-topology list keeps it. The three texts
// are UTF-8 bytes and are kept as they come; imgpath is written back but never
// trusted for file access (picturefiles::locate decides where the picture is).
struct ImageData {
    std::string Imgname;         // the picture's file name, as the list shows it
    std::string imgpath;         // the picture's full path when it was stored
    std::string imgModifiedDate; // the date text of the picture's creation
};

Q_DECLARE_METATYPE(ImageData)
