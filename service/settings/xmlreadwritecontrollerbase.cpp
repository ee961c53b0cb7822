/*
 * Holds the service's settings in one process-wide store guarded by storeMutex. SettingsFolder
 * handles paths, validity, restore and saving, while settingslayout handles the layouts. readXML
 * lets the folder judge or recover a file, then parseXMLFile dispatches on the root or first-child
 * tag to one parser per file kind, which fills the fields. writeXML checks that a file may be
 * saved, then builds its document from those fields. Pair addresses are kept out of the pairing
 * table: the table stores only keys, and pairaddressfile holds the addresses, which are written
 * before the table and merged in after it is read.
 */
#include "xmlreadwritecontrollerbase.h"

#include "pairaddressfile.h"
#include "settings/atomicfilewriter.h"
#include "settings/nofollowfile.h"
#include "settings/settingslayout.h"
#include "settings/xmltext.h"
#include "system/systemcommand.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QFile>

#include <algorithm>

namespace dataB {

// A function-local static, so there is one instance for the process, made on first use.
XMLReadWriteControllerbase *XMLReadWriteControllerbase::Inst()
{
    static XMLReadWriteControllerbase instance;
    return &instance;
}

// The folder is handed restartSystem, so any restart it asks for schedules a system reboot.
XMLReadWriteControllerbase::XMLReadWriteControllerbase() : settingsFolder([this] { restartSystem(); }) {}
XMLReadWriteControllerbase::~XMLReadWriteControllerbase() = default;

void XMLReadWriteControllerbase::setProgramDirectory(const QString &directory)
{
    QMutexLocker lock(&storeMutex);
    programFolder = directory;
    // files() first hands the new directory to the folder, and only then is newStart issued on it.
    files().newStart(); // another program directory is another start
}

QString XMLReadWriteControllerbase::programDirectory() const
{
    QMutexLocker lock(&storeMutex);
    // An empty programFolder stands for the executable's directory.
    return programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
}

// Each access passes the current program directory to the folder again, so every caller reaches
// the folder with the directory as it stands now.
SettingsFolder &XMLReadWriteControllerbase::files() const
{
    QMutexLocker lock(&storeMutex);
    // Another program directory counts as another start.
    settingsFolder.setProgramDirectory(programDirectory());
    return settingsFolder;
}

void XMLReadWriteControllerbase::removeStaleTemporaryFiles()
{
    QMutexLocker lock(&storeMutex);
    // Six file kinds are prepared, and the monitored-applications and monitored-servers files are
    // not among them. The address file is not a folder type, so its stale temporaries are removed
    // by path.
    files().prepare({XMLFileType::ADVANCED_SETTINGS, XMLFileType::PLATFORM_CAPABILITY, XMLFileType::EDID_SETTINGS,
                     XMLFileType::DEVICE_STATE, XMLFileType::FAILOVER_PLATFORMS, XMLFileType::PAIRING});
    atomicfilewriter::removeStaleTemporaries(pairaddressfile::path(programDirectory()));
}

// ---- accessors ------------------------------------------------------------

int *XMLReadWriteControllerbase::getAdvanceSetting()
{
    // The array holds alwaysShow, enableWdt and timeOutValue at indices 0, 1 and 2. This getter
    // returns the array itself without locking, while getAdvanceSettingCopy reads the three values
    // under the lock.
    return advanceSetting;
}

AdvancedSettingValues XMLReadWriteControllerbase::getAdvanceSettingCopy() const
{
    QMutexLocker lock(&storeMutex);
    return {advanceSetting[0], advanceSetting[1], advanceSetting[2]};
}

// Only index 1 changes; the show flag and the timeout keep their values.
void XMLReadWriteControllerbase::setWatchdogEnabled(int enabled)
{
    QMutexLocker lock(&storeMutex);
    advanceSetting[1] = enabled;
}

void XMLReadWriteControllerbase::setAdvanceSetting(int enabled, int timeout)
{
    QMutexLocker lock(&storeMutex);
    advanceSetting[1] = enabled;
    advanceSetting[2] = timeout;
}

// Each use defines a locked int getter and setter for one member; the macro is undefined after the
// list.
#define VESK_STORE_ACCESSORS(getter, setter, member)                                                                   \
    int XMLReadWriteControllerbase::getter() const                                                                     \
    {                                                                                                                  \
        QMutexLocker lock(&storeMutex);                                                                                \
        return member;                                                                                                 \
    }                                                                                                                  \
    void XMLReadWriteControllerbase::setter(int value)                                                                 \
    {                                                                                                                  \
        QMutexLocker lock(&storeMutex);                                                                                \
        member = value;                                                                                                \
    }

VESK_STORE_ACCESSORS(getDrvDependencySetting, setDrvDependencySetting, driverPresent)
VESK_STORE_ACCESSORS(getPlayerFailoverSetting, setPlayerFailoverSetting, playerFailoverCapability)
VESK_STORE_ACCESSORS(getHardwareLEDSupportSetting, setHardwareLEDSupportSetting, hardwareLedSupport)
VESK_STORE_ACCESSORS(getServerMonitorCapable, setServerMonitorCapable, serverMonitorCapable)
VESK_STORE_ACCESSORS(getAdvancedSettingCapable, setAdvancedSettingCapable, advancedSettingCapable)
VESK_STORE_ACCESSORS(getAlwaysWdtCapable, setAlwaysWdtCapable, alwaysWdtCapable)
VESK_STORE_ACCESSORS(getPlayerFailOverValue, setPlayerFailOverValue, playerFailOverValue)
VESK_STORE_ACCESSORS(getVyxCurrentDisplayState, setVyxDisplayState, displayState)
VESK_STORE_ACCESSORS(getVyxCurrentConfigurationState, setVyxCurrentConfigurationState, configurationState)
VESK_STORE_ACCESSORS(getConfigToolStatus, setConfigToolStatus, configToolStatus)
#undef VESK_STORE_ACCESSORS

int XMLReadWriteControllerbase::getPltDependencySetting()
{
    QMutexLocker lock(&storeMutex);
    return platformCapable;
}

void XMLReadWriteControllerbase::setPltDependencySetting(int value)
{
    QMutexLocker lock(&storeMutex);
    platformCapable = value;
}

void XMLReadWriteControllerbase::setAppPath(const QString &path)
{
    QMutexLocker lock(&storeMutex);
    appPath = path;
}

QString XMLReadWriteControllerbase::getAppPath() const
{
    QMutexLocker lock(&storeMutex);
    return appPath;
}

void XMLReadWriteControllerbase::setEDIDInfo(const QList<st_edidDetail> &edids)
{
    QMutexLocker lock(&storeMutex);
    edidListToWrite = edids;
}

QList<st_edidDetail> XMLReadWriteControllerbase::getEdidMap() const
{
    QMutexLocker lock(&storeMutex);
    return edidListRead;
}

QStringList XMLReadWriteControllerbase::getPlayerFailoverCapableList() const
{
    QMutexLocker lock(&storeMutex);
    return failoverCapableList;
}

QList<PairedInfoStruct> XMLReadWriteControllerbase::getConfiguredPairedInfoSaved() const
{
    QMutexLocker lock(&storeMutex);
    return pairedList;
}

void XMLReadWriteControllerbase::setConfiguredVYXKeysInfoList(const QList<PairedInfoStruct> &pairs)
{
    QMutexLocker lock(&storeMutex);
    pairedList = pairs;
}

// The address goes to every pair whose self key equals key and that either has no address or, when
// replacing is non-zero, holds replacing. For example, with key K and replacing 0, only K's empty
// entries are filled. The call is refused when address is 0 or when no pairing file exists. If the
// address file cannot be written, the list is restored to its state before the call and false is
// returned. A true result means at least one pair took the address and it is on disk.
bool XMLReadWriteControllerbase::learnPairAddress(const QByteArray &key, quint32 address, quint32 replacing)
{
    QMutexLocker lock(&storeMutex);
    if (address == 0 || !QFile::exists(getXMLFileName(XMLFileType::PAIRING)))
        return false;
    const QList<PairedInfoStruct> before = pairedList;
    bool taken = false;
    for (PairedInfoStruct &pair : pairedList) {
        if ((pair.ip == 0 || (replacing != 0 && pair.ip == replacing)) && pair.selfKey() == key) {
            pair.ip = address;
            taken = true;
        }
    }
    // Not stored, not learnt: the next start reads the table as it was.
    if (taken && !writePairAddresses()) {
        pairedList = before;
        return false;
    }
    return taken;
}

bool XMLReadWriteControllerbase::convertStringToBool(const QString &text)
{
    // Only the exact lowercase text true gives true; True or 1 read as false.
    return text == QLatin1String("true");
}

// ---- files ----------------------------------------------------------------

const QString XMLReadWriteControllerbase::getXMLFileName(XML_FILE_TYPE type)
{
    QString path;
    switch (type) {
    case XMLFileType::MONITORED_APPLICATIONS:
    case XMLFileType::ADVANCED_SETTINGS:
    case XMLFileType::PLATFORM_CAPABILITY:
    case XMLFileType::EDID_SETTINGS:
    case XMLFileType::DEVICE_STATE:
    case XMLFileType::FAILOVER_PLATFORMS:
    // Any type outside this list, such as MONITORED_SERVERS, gets an empty path, which is still
    // logged.
    case XMLFileType::PAIRING: path = settingsfiles::filePath(programDirectory(), type); break;
    default: break;
    }
    qInfo("Path : %s", qUtf8Printable(path));
    return path;
}

bool XMLReadWriteControllerbase::fileExist(XML_FILE_TYPE type)
{
    return files().exists(type);
}

bool XMLReadWriteControllerbase::setFilePermissions(const QString &path, int mode)
{
    // When the mode cannot be set, the failure is logged as critical and false is returned.
    if (nofollowfile::setMode(path, mode))
        return true;
    qCritical("Unable to set permissisons to file");
    return false;
}

bool XMLReadWriteControllerbase::IsSchemaValid(XML_FILE_TYPE type)
{
    // Only the six folder-managed kinds can be valid; any other type reports invalid without
    // consulting the folder.
    switch (type) {
    case XMLFileType::ADVANCED_SETTINGS:
    case XMLFileType::PLATFORM_CAPABILITY:
    case XMLFileType::EDID_SETTINGS:
    case XMLFileType::DEVICE_STATE:
    case XMLFileType::FAILOVER_PLATFORMS:
    case XMLFileType::PAIRING: break;
    default: return false;
    }
    QMutexLocker lock(&storeMutex);
    return files().fileValid(type);
}

bool XMLReadWriteControllerbase::copyDefaultXmls(XML_FILE_TYPE type)
{
    QMutexLocker lock(&storeMutex);
    // The two monitored-list kinds are never restored here and return false; every other kind is
    // left to the folder's restore.
    return type != XMLFileType::MONITORED_APPLICATIONS && type != XMLFileType::MONITORED_SERVERS
           && files().restore(type);
}

void XMLReadWriteControllerbase::restartSystem()
{
    systemcommand::scheduleReboot();
}

bool XMLReadWriteControllerbase::DeleteXml(XML_FILE_TYPE type)
{
    // The address file is removed along with the pairing table so its addresses never outlive the
    // table; its removal does not affect the returned result.
    if (type == XMLFileType::PAIRING)
        pairaddressfile::remove(programDirectory());
    const QString path = getXMLFileName(type);
    // A file that does not exist counts as deleted.
    if (!QFile::exists(path))
        return true;
    return QFile::remove(path);
}

// ---- reading --------------------------------------------------------------

bool XMLReadWriteControllerbase::readXML(XML_FILE_TYPE type)
{
    QMutexLocker lock(&storeMutex);
    switch (type) {
    case XMLFileType::ADVANCED_SETTINGS:
        // The folder gets three hooks: one parses the file, one reports the timeout currently
        // held, and one loads a factory settings record into the three array slots.
        return files().readAdvancedSettings({[this, type] { return parseXMLFile(type); },
                                             [this] { return advanceSetting[2]; },
                                             [this](const settingslayout::AdvancedSettings &factory) {
                                                 advanceSetting[0] = factory.alwaysShow;
                                                 advanceSetting[1] = factory.enableWdt;
                                                 advanceSetting[2] = factory.timeOutValue;
                                             }});
    case XMLFileType::FAILOVER_PLATFORMS:
    case XMLFileType::EDID_SETTINGS:
    case XMLFileType::DEVICE_STATE:
    // These kinds are parsed only after the folder judges the file readable; otherwise false is
    // returned without parsing.
    case XMLFileType::PAIRING: return files().readable(type) && parseXMLFile(type);
    // Every other kind, monitored applications included, is parsed without the folder's check.
    default: return parseXMLFile(type);
    }
}

bool XMLReadWriteControllerbase::parseXMLFile(XML_FILE_TYPE type)
{
    QMutexLocker lock(&storeMutex);
    // Before reading, a file this process owns has its mode reset to the mode for its type; a
    // failure only logs, and reading goes on.
    const QString path = getXMLFileName(type);
    // A file a desktop user of the group saved (in the shared folder) keeps its own mode.
    if (nofollowfile::ownedByThisProcess(path) && !setFilePermissions(path, settingsfiles::fileMode(type)))
        qWarning("Unable to set Permission to log file %d %s", __LINE__, qUtf8Printable(path));

    const std::optional<QByteArray> content = nofollowfile::readAll(path);
    if (!content)
        return false;
    // A file that cannot be parsed (or declares a document type) reads as an empty document.
    const QDomDocument document = xmltext::parseDocument(*content).value_or(QDomDocument());

    const QDomElement root = document.documentElement();
    const QDomElement firstChild = root.firstChildElement();
    // A document whose first child is WdtApplication is rejected before any root tag is tested.
    if (firstChild.tagName() == QLatin1String("WdtApplication"))
        return false;
    // Root tags are tested before first-child tags. An empty or unparsable document matches none
    // of them and yields false.
    if (root.tagName() == QLatin1String("AdvancedSetting"))
        return parseWDTAdvancedSetting(root, type);
    if (root.tagName() == QLatin1String("PltDependencySetting"))
        return parseWDTPltDependencySetting(root, type);
    if (root.tagName() == QLatin1String("MavoPlayerFailoverCapability"))
        return parsePlayerFailoverCapability(root, type);
    if (root.tagName() == QLatin1String("VyxConfigurationSetting"))
        return parseVyxConfigurationStateSetting(root, type);
    if (firstChild.tagName() == QLatin1String("Detail"))
        return parseEDIDInfoSetting(firstChild, type);
    if (firstChild.tagName() == QLatin1String("PairedVYXsDetailTag"))
        return parsepairedInfoSetting(firstChild, type);
    return false;
}

bool XMLReadWriteControllerbase::parseWDTAdvancedSetting(QDomElement element, XML_FILE_TYPE)
{
    QMutexLocker lock(&storeMutex);
    const settingslayout::AdvancedSettings settings = settingslayout::readAdvancedSettings(element);
    advanceSetting[0] = settings.alwaysShow;
    advanceSetting[1] = settings.enableWdt;
    advanceSetting[2] = settings.timeOutValue;
    // Besides the three array slots, this file also supplies the failover value and the
    // application path.
    playerFailOverValue = settings.playerFailOverValue;
    appPath = settings.applicationPath;
    return true;
}

bool XMLReadWriteControllerbase::parseWDTPltDependencySetting(QDomElement element, XML_FILE_TYPE)
{
    QMutexLocker lock(&storeMutex);
    platformCapable = xmltext::intAttribute(element, QStringLiteral("PlatformCapable"));
    driverPresent = xmltext::intAttribute(element, QStringLiteral("DriverPresent"));
    hardwareLedSupport = xmltext::intAttribute(element, QStringLiteral("IsHardwareLEDSupports"));
    serverMonitorCapable = xmltext::intAttribute(element, QStringLiteral("ServerMonitorCapability"));
    advancedSettingCapable = xmltext::intAttribute(element, QStringLiteral("AdvancedSettingCapability"));
    return true;
}

bool XMLReadWriteControllerbase::parsePlayerFailoverCapability(QDomElement element, XML_FILE_TYPE)
{
    QMutexLocker lock(&storeMutex);
    failoverCapableList.clear();
    // Each child element's text becomes an entry whatever its tag, so a root with no child
    // elements yields false.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        failoverCapableList.append(child.text());
    return !failoverCapableList.isEmpty();
}

bool XMLReadWriteControllerbase::parseVyxConfigurationStateSetting(QDomElement element, XML_FILE_TYPE)
{
    QMutexLocker lock(&storeMutex);
    displayState = xmltext::intAttribute(element, QStringLiteral("CurrentVyxDisplayState"));
    configurationState = xmltext::intAttribute(element, QStringLiteral("CurrentVyxState"));
    configToolStatus = xmltext::intAttribute(element, QStringLiteral("ConfigStatus"));
    return true;
}

bool XMLReadWriteControllerbase::parseEDIDInfoSetting(QDomElement element, XML_FILE_TYPE)
{
    QMutexLocker lock(&storeMutex);
    edidListRead.clear();
    const QString name = element.tagName();
    // Reads consecutive siblings for as long as they share the first one's tag, stopping at the
    // first element with a different name.
    for (QDomElement detail = element; !detail.isNull() && detail.tagName() == name;
         detail = detail.nextSiblingElement()) {
        const st_edidDetail edid{detail.attribute(QStringLiteral("EDID")).toUtf8(),
                                 detail.attribute(QStringLiteral("manufacture_name")).toUtf8()};
        qInfo("EDID MD5 Info %s, Manufacture Info:: %s", edid.edid.constData(), edid.manufacturer.constData());
        edidListRead.append(edid);
    }
    return !edidListRead.isEmpty();
}

bool XMLReadWriteControllerbase::parsepairedInfoSetting(QDomElement element, XML_FILE_TYPE)
{
    QMutexLocker lock(&storeMutex);
    // The table is read exactly as stored; any non-zero address in it marks a table written before
    // the address file existed.
    pairedList = settingslayout::readPairs(element);
    // A table stored with its addresses in it (as builds before the address file did) has
    // them moved out once, so that an older release can read it again.
    const bool addressesInTable = std::any_of(pairedList.cbegin(), pairedList.cend(),
                                              [](const PairedInfoStruct &pair) { return pair.ip != 0; });
    // Addresses from the file fill only entries that still lack one, so an address found in the
    // table takes precedence.
    pairaddressfile::readInto(programDirectory(), pairedList);
    // Rewriting the table stores the addresses in their own file first, then saves the table with
    // keys only, so the addresses leave the table this once.
    if (addressesInTable && writePairedDetailedInXML(XMLFileType::PAIRING))
        qInfo("Pair addresses moved from %s to %s", qUtf8Printable(settingsfiles::fileName(XMLFileType::PAIRING)),
              pairaddressfile::fileName);
    return !pairedList.isEmpty();
}

// ---- writing --------------------------------------------------------------

bool XMLReadWriteControllerbase::writeXML(XML_FILE_TYPE type)
{
    using Missing = SettingsFolder::Missing;
    QMutexLocker lock(&storeMutex);
    switch (type) {
    case XMLFileType::ADVANCED_SETTINGS:
        // A missing advanced-settings file is recovered, while the next three kinds are created;
        // the platform-capability file is written without a savability check.
        return files().savable(type, Missing::Recovered) && writeWDTAdvancedSettingXML(type);
    case XMLFileType::EDID_SETTINGS: return files().savable(type, Missing::Created) && writeEDIDInfo(type);
    case XMLFileType::DEVICE_STATE: return files().savable(type, Missing::Created) && writeVyxDisplaySettingXML(type);
    case XMLFileType::PAIRING: return files().savable(type, Missing::Created) && writePairedDetailedInXML(type);
    case XMLFileType::PLATFORM_CAPABILITY: return writeWDTDependencySettingXML(type);
    default: return false;
    }
}

bool XMLReadWriteControllerbase::writeDocument(XML_FILE_TYPE type, const QDomDocument &document)
{
    qInfo("Path : %s", qUtf8Printable(files().filePath(type)));
    return files().save(type, document);
}

bool XMLReadWriteControllerbase::writeWDTAdvancedSettingXML(XML_FILE_TYPE type)
{
    // The show-at-start-up flag is the monitoring application's: it is kept as the file holds it.
    constexpr int serviceFields = settingslayout::EnableWdtField | settingslayout::TimeOutValueField
                                  | settingslayout::ApplicationPathField | settingslayout::PlayerFailOverValueField;
    // The thread that saves also re-arms the watchdog: a desktop program's save takes a
    // moment, a stuck holder of the lock is passed over soon.
    constexpr std::chrono::milliseconds lockPatience{250};
    QMutexLocker lock(&storeMutex);
    // The file is updated field by field rather than replaced. Only the four service fields are
    // taken from memory, and the show flag is returned as the file holds it.
    const std::optional<settingslayout::AdvancedSettings> written = settingslayout::updateAdvancedSettings(
        getXMLFileName(type), {advanceSetting[0], advanceSetting[1], advanceSetting[2], appPath, playerFailOverValue},
        serviceFields, settingsfiles::fileMode(type), lockPatience);
    if (!written)
        return false;
    // Memory takes the file's show flag, so the next write carries it unchanged.
    advanceSetting[0] = written->alwaysShow;
    return true;
}

bool XMLReadWriteControllerbase::writeWDTDependencySettingXML(XML_FILE_TYPE type)
{
    QMutexLocker lock(&storeMutex);
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("PltDependencySetting"));
    root.setAttribute(QStringLiteral("PlatformCapable"), platformCapable);
    root.setAttribute(QStringLiteral("DriverPresent"), driverPresent);
    root.setAttribute(QStringLiteral("PlayerFailoverCapability"), playerFailoverCapability);
    root.setAttribute(QStringLiteral("IsHardwareLEDSupports"), hardwareLedSupport);
    root.setAttribute(QStringLiteral("ServerMonitorCapability"), serverMonitorCapable);
    root.setAttribute(QStringLiteral("AdvancedSettingCapability"), advancedSettingCapable);
    root.setAttribute(QStringLiteral("AlwaysWDT"), alwaysWdtCapable);
    document.appendChild(root);
    return writeDocument(type, document);
}

bool XMLReadWriteControllerbase::writeVyxDisplaySettingXML(XML_FILE_TYPE type)
{
    QMutexLocker lock(&storeMutex);
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("VyxConfigurationSetting"));
    root.setAttribute(QStringLiteral("CurrentVyxDisplayState"), displayState);
    root.setAttribute(QStringLiteral("CurrentVyxState"), configurationState);
    root.setAttribute(QStringLiteral("ConfigStatus"), configToolStatus);
    document.appendChild(root);
    return writeDocument(type, document);
}

bool XMLReadWriteControllerbase::writeEDIDInfo(XML_FILE_TYPE type)
{
    QMutexLocker lock(&storeMutex);
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("EDIDInfo"));
    for (const st_edidDetail &edid : std::as_const(edidListToWrite)) {
        QDomElement detail = document.createElement(QStringLiteral("Detail"));
        detail.setAttribute(QStringLiteral("manufacture_name"), xmltext::byteStringText(edid.manufacturer));
        detail.setAttribute(QStringLiteral("EDID"), xmltext::byteStringText(edid.edid));
        root.appendChild(detail);
    }
    document.appendChild(root);
    // The document is saved even when the list is empty, but then false is returned.
    return writeDocument(type, document) && !edidListToWrite.isEmpty();
}

bool XMLReadWriteControllerbase::writePairedDetailedInXML(XML_FILE_TYPE type)
{
    QMutexLocker lock(&storeMutex);
    qInfo("configuredVYXInfoList.empty() [%d]", pairedList.isEmpty() ? 1 : 0);
    qInfo("configuredVYXInfoList.size() [%d]", int(pairedList.size()));
    // An empty table deletes the pairing file, and through DeleteXml the address file too, and
    // reports false.
    if (pairedList.isEmpty()) {
        DeleteXml(type);
        return false;
    }
    // The addresses first: each entry names its pair, so one written for a table that then
    // failed to be stored applies to no other pair.
    writePairAddresses();
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("ConfiguredVYXKeysDetails"));
    // pairTag writes only the two keys, so the saved table never carries addresses.
    for (const PairedInfoStruct &pair : std::as_const(pairedList))
        root.appendChild(pairaddressfile::pairTag(document, pair));
    document.appendChild(root);
    return writeDocument(type, document);
}

bool XMLReadWriteControllerbase::writePairAddresses()
{
    QMutexLocker lock(&storeMutex);
    // write stores only non-zero addresses and removes the file when no pair has one, which still
    // counts as success.
    if (pairaddressfile::write(programDirectory(), pairedList))
        return true;
    qWarning("Pair addresses not stored: the pair table stands without them");
    return false;
}

} // namespace dataB
