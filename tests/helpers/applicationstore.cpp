/*
 * Installs factory copies of the advanced settings file and of the files and templates for
 * monitored applications and servers, then points the store at the directory and has it read them,
 * in that order.
 */
#include "applicationstore.h"

#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"

namespace applicationstore {

void useProgramDirectory(const ProgramDirectory &directory)
{
    QStringList names{settingsfiles::fileName(XMLFileType::ADVANCED_SETTINGS)};
    for (XML_FILE_TYPE type : {XMLFileType::MONITORED_APPLICATIONS, XMLFileType::MONITORED_SERVERS})
        names << settingsfiles::fileName(type) << settingsfiles::templateName(type);
    directory.installFactoryCopies(names);
    data::XMLReadWriteController::setProgramDirectory(directory.path());
    data::XMLReadWriteController::Inst()->readSettingsFiles();
}

} // namespace applicationstore
