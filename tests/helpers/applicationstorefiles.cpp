/*
 * Installs factory copies of the same settings files the store reads, then writes the platform
 * capability sample, with LED support switched off on request.
 */
#include "applicationstorefiles.h"

#include "programdirectory.h"
#include "settings/xmlfiletype.h"
#include "settingssamples.h"

void installApplicationStoreFiles(const ProgramDirectory &dir, bool hardwareLed)
{
    QStringList names{settingsfiles::fileName(XMLFileType::ADVANCED_SETTINGS)};
    for (XML_FILE_TYPE type : {XMLFileType::MONITORED_APPLICATIONS, XMLFileType::MONITORED_SERVERS})
        names << settingsfiles::fileName(type) << settingsfiles::templateName(type);
    dir.installFactoryCopies(names);
    QByteArray capability = settingssamples::of(XMLFileType::PLATFORM_CAPABILITY).valid;
    // The replace changes only an exact match of the attribute text; if the sample spells it
    // otherwise, the file keeps its value.
    if (!hardwareLed)
        capability.replace("IsHardwareLEDSupports=\"1\"", "IsHardwareLEDSupports=\"0\"");
    dir.write(settingsfiles::fileName(XMLFileType::PLATFORM_CAPABILITY), capability);
}
