/*
 * Decides whether each settings file of one program directory can be read or saved, and recovers
 * those that cannot. It resolves each type's file, template, schema and factory copy through
 * settingsfiles. readable() and savable() require usable() and existence, then schema validity. On
 * failure they call recover(), which restores factory copies or removes files through restore().
 * recover() invokes the reboot callback at most once per program directory. readAdvancedSettings()
 * runs the caller's steps and falls back to factory values. prepare() makes the shared folder and
 * clears stale temporaries.
 */
#include "settingsfolder.h"

#include "factorycopy.h"
#include "nofollowfile.h"
#include "schemavalidator.h"
#include "settingslayout.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

bool removeFile(const QString &path)
{
    // An empty path, such as a missing template, removes nothing; true only when unlink succeeded,
    // so a file already gone counts as no change.
    return !path.isEmpty() && ::unlink(QFile::encodeName(path).constData()) == 0;
}

} // namespace

SettingsFolder::SettingsFolder(RebootRequest requestReboot) : m_requestReboot(std::move(requestReboot)) {}

void SettingsFolder::setProgramDirectory(const QString &directory)
{
    if (directory == m_programDirectory)
        return;
    // A new directory re-arms the reboot request for its own recoveries; setting the same
    // directory keeps the earlier state.
    m_programDirectory = directory;
    m_rebootRequested = false;
}

QString SettingsFolder::filePath(XML_FILE_TYPE type) const
{
    return settingsfiles::filePath(m_programDirectory, type);
}

QString SettingsFolder::templatePath(XML_FILE_TYPE type) const
{
    return settingsfiles::templatePath(m_programDirectory, type);
}

bool SettingsFolder::usable(XML_FILE_TYPE type) const
{
    // Both are judged, so that each one open to others is named.
    const bool fileRefused = settingsfiles::refusedAsWritableByOthers(filePath(type));
    const bool templateRefused = settingsfiles::refusedAsWritableByOthers(templatePath(type));
    return !fileRefused && !templateRefused;
}

bool SettingsFolder::exists(XML_FILE_TYPE type) const
{
    const QString entryTemplate = templatePath(type);
    // A type whose template path is empty needs only its data file; otherwise both must exist.
    return QFile::exists(filePath(type)) && (entryTemplate.isEmpty() || QFile::exists(entryTemplate));
}

bool SettingsFolder::fileValid(XML_FILE_TYPE type) const
{
    const QString schema = settingsfiles::schemaPath(m_programDirectory, type);
    if (schema.isEmpty() || !settingslayout::schemaReadable(schema))
        return false;
    // A link, a folder or a file this process cannot read is invalid, never "empty".
    const QString path = filePath(type);
    const std::optional<QByteArray> content = nofollowfile::readAll(path);
    if (!content)
        return false;
    // An empty DEVICE_STATE file is accepted as valid; an empty file of any other type is invalid,
    // so readable() recovers it.
    if (content->isEmpty()) {
        if (type == XMLFileType::DEVICE_STATE) {
            qInfo("Success - Document is Valid but file is empty: %s", qUtf8Printable(path));
            return true;
        }
        qInfo("Failure - File may corrupt duriing reboot : %s", qUtf8Printable(path));
        return false;
    }
    return schemavalidator::isValid(*content, schema);
}

bool SettingsFolder::templateValid(XML_FILE_TYPE type) const
{
    return valid(settingsfiles::templateSchemaPath(m_programDirectory, type), templatePath(type));
}

bool SettingsFolder::valid(const QString &schemaPath, const QString &xmlPath)
{
    // Any empty path or an unreadable schema gives false before the file is read at all.
    if (xmlPath.isEmpty() || schemaPath.isEmpty() || !settingslayout::schemaReadable(schemaPath))
        return false;
    const std::optional<QByteArray> content = nofollowfile::readAll(xmlPath);
    return content && schemavalidator::isValid(*content, schemaPath);
}

bool SettingsFolder::readable(XML_FILE_TYPE type)
{
    if (!usable(type))
        return false;
    if (!exists(type)) {
        recover(type); // a missing file without a factory copy asks for nothing
        return false;
    }
    const bool hasTemplate = !templatePath(type).isEmpty();
    // With a template, both the template and the data file must validate; without one, only the
    // data file.
    if ((hasTemplate && !templateValid(type)) || !fileValid(type)) {
        if (type == XMLFileType::MONITORED_APPLICATIONS)
            qInfo("Invalid Application Format Schema - xml file type - [%d] exists", int(type));
        else if (!hasTemplate)
            qInfo("Invalid Schema - xml file type - [%d] exists", int(type));
        recover(type);
        return false;
    }
    return true;
}

bool SettingsFolder::savable(XML_FILE_TYPE type, Missing missing)
{
    if (type == XMLFileType::ADVANCED_SETTINGS
        && !settingslayout::schemaReadable(settingsfiles::schemaPath(m_programDirectory, type))) {
        qCritical("Advanced settings not written: their schema is missing");
        return false;
    }
    if (!usable(type))
        return false;
    if (!exists(type)) {
        // Missing::Created lets a save create a file that does not exist yet, with no recovery.
        if (missing == Missing::Created)
            return true;
        recover(type);
        return false;
    }
    // With a template only the template is validated here; with none, the data file itself must
    // validate.
    if (templatePath(type).isEmpty() ? !fileValid(type) : !templateValid(type)) {
        recover(type);
        return false;
    }
    return true;
}

bool SettingsFolder::readAdvancedSettings(const AdvancedSettingsSteps &steps)
{
    const XML_FILE_TYPE type = XMLFileType::ADVANCED_SETTINGS;
    const char *reason = nullptr;
    // The checks run in order and the first that fails names the reason; readable() repeats
    // usable(), but the earlier check gives the more precise reason.
    if (!settingslayout::schemaReadable(settingsfiles::schemaPath(m_programDirectory, type))) {
        reason = "schema missing";
    } else if (!usable(type)) {
        reason = "file writable by others";
    } else if (!readable(type)) {
        reason = "file missing or invalid";
    } else if (!steps.parse()) {
        reason = "file not readable";
    } else if (const int timeout = steps.timeout();
               timeout < settingslayout::minimumWatchdogTimeout || timeout > settingslayout::maximumWatchdogTimeout) {
        reason = "time-out out of range";
    } else {
        return true;
    }
    const settingslayout::AdvancedSettings factory = settingslayout::factoryAdvancedSettings();
    qCritical("Advanced settings unreadable (%s): the factory values stand, WdtEnabled %d timeoutvalue %d", reason,
              factory.enableWdt, factory.timeOutValue);
    // Every failure path ends here, so the caller is handed factory values and the false return
    // says they stand.
    steps.useFactoryValues(factory);
    return false;
}

bool SettingsFolder::restore(XML_FILE_TYPE type)
{
    const int mode = settingsfiles::fileMode(type);
    const auto fromFactoryCopy = [&](const QString &path) {
        // The factory copy is looked up by the file name alone, so a template and its data file
        // each need their own copy.
        return factorycopy::restore(settingsfiles::factoryCopyPath(m_programDirectory, QFileInfo(path).fileName()),
                                    path, mode);
    };
    switch (type) {
    case XMLFileType::ADVANCED_SETTINGS:
    case XMLFileType::FAILOVER_PLATFORMS:
        // Without a factory copy the file stays: there is nothing to put in its place.
        return fromFactoryCopy(filePath(type));
    case XMLFileType::MONITORED_APPLICATIONS:
    case XMLFileType::MONITORED_SERVERS: {
        // The data file and its template come back as a pair; one without a factory copy
        // is removed rather than left beside a restored partner it may not match.
        bool changed = false;
        // The template goes first, then the data file; each path is handled regardless of the
        // other's result.
        for (const QString &path : {templatePath(type), filePath(type)}) {
            const bool restored = QFile::exists(
                                      settingsfiles::factoryCopyPath(m_programDirectory, QFileInfo(path).fileName()))
                                      ? fromFactoryCopy(path)
                                      : removeFile(path);
            changed = restored || changed;
        }
        return changed;
    }
    case XMLFileType::PLATFORM_CAPABILITY:
    case XMLFileType::EDID_SETTINGS:
    case XMLFileType::DEVICE_STATE:
    // These types are only removed; a successful unlink counts as a change and so leads to a
    // reboot request.
    case XMLFileType::PAIRING: return removeFile(filePath(type));
    // SAVED_TOPOLOGIES is never restored or removed: restore() returns false and no reboot is
    // asked for.
    case XMLFileType::SAVED_TOPOLOGIES: break;
    }
    return false;
}

void SettingsFolder::recover(XML_FILE_TYPE type)
{
    // The flag keeps the callback to one call until setProgramDirectory() switches folders; a
    // restore that changed nothing asks for nothing.
    if (restore(type) && !m_rebootRequested) {
        m_rebootRequested = true;
        m_requestReboot();
    }
}

bool SettingsFolder::save(XML_FILE_TYPE type, const QDomDocument &document) const
{
    return settingslayout::writeDocument(filePath(type), document, settingsfiles::fileMode(type));
}

void SettingsFolder::prepare(const QList<XML_FILE_TYPE> &savedTypes) const
{
    // mkdir's result is ignored, so a shared folder that already exists is fine.
    QDir(m_programDirectory).mkdir(settingsfiles::sharedFolderName);
    settingsfiles::removeStaleTemporaries(m_programDirectory, savedTypes);
}
