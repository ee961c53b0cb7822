#pragma once

#include "imagedata.h"
#include "settings/xmlfiletype.h"

#include <QList>
#include <QString>

namespace data {

// The list of saved topology pictures and its file "ImageSetting.xml" in the tool's
// data folder. The file is read once at start-up and rewritten after every change.
// A file that fails its schema, or is beyond the bounds of ImageListReader, is set
// aside under a new name and the list starts empty: the pictures are the user's and
// stay where they are. The GUI thread alone
// uses the store.
class XMLReadWriteController
{
public:
    static XMLReadWriteController *Inst();

    // Where the schemas are looked for ("config" below it); the program's folder by default.
    static void setProgramDirectory(const QString &directory);

    void setImagedatalist(const QList<ImageData> &list) { imageDataList = list; }
    QList<ImageData> getImagedatalist() const { return imageDataList; }

    // With SAVED_TOPOLOGIES: loads the file into the list; true when it was read.
    // Any other type does nothing.
    bool readXML(XML_FILE_TYPE type);
    // With SAVED_TOPOLOGIES: replaces the file with the list (mode 0600); true when
    // it was written. Any other type does nothing.
    bool writeXML(XML_FILE_TYPE type);

private:
    enum class FileCheck { Valid, Invalid, CannotJudge };

    XMLReadWriteController() = default;

    const QString getXMLFileName(XML_FILE_TYPE type);
    bool fileExist(XML_FILE_TYPE type);
    FileCheck IsSchemaValid(XML_FILE_TYPE type);
    bool parseXMLFile(XML_FILE_TYPE type);
    bool writeConfigurationXML(XML_FILE_TYPE type);
    void setAsideInvalidFile(XML_FILE_TYPE type);

    QList<ImageData> imageDataList;
};

} // namespace data
