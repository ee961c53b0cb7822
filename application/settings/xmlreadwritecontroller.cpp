/*
 * Holds the settings values the application reads from or writes to the shared XML files and moves
 * them between memory and disk through a SettingsFolder that gates each read and save. Inst
 * creates one instance whose constructor reads the files; parseXMLFile picks a parser by element
 * names, and each entry list also keeps a copy as the base of its next save. Saving a list takes
 * the folder lock, reads the file again, merges this program's changes into it and writes only
 * when the result differs. Setters change memory only.
 */
#include "xmlreadwritecontroller.h"

#include "applicationlistmerge.h"
#include "listmerge.h"
#include "serverlistmerge.h"
#include "settings/nofollowfile.h"
#include "settings/settingsfilelock.h"
#include "settings/settingslayout.h"
#include "settings/xmltext.h"
#include "system/systemcommand.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace data {

namespace {

// Tag of one monitored-application entry, used both to recognise an applications file when parsing
// and to check template entries before filling them.
const QString applicationEntryName = QStringLiteral("WdtApplication");
const QString serverEntryName = QStringLiteral("ServerMonitorElement");

// A function-local static; an empty string means no override, and programDirectory then falls back
// to the executable's folder.
QString &programDirectoryOverride()
{
    static QString directory;
    return directory;
}

} // namespace

XMLReadWriteController *XMLReadWriteController::Inst()
{
    // Built on the first call, which reads the settings files through the constructor; later calls
    // return the same object.
    static XMLReadWriteController instance;
    return &instance;
}

// settingsFolder is given a callable that schedules a reboot through restartSystem; SettingsFolder
// decides when to call it.
XMLReadWriteController::XMLReadWriteController() : settingsFolder([this] { restartSystem(); })
{
    readSettingsFiles();
}

XMLReadWriteController::~XMLReadWriteController() = default;

void XMLReadWriteController::setProgramDirectory(const QString &directory)
{
    programDirectoryOverride() = directory;
}

QString XMLReadWriteController::programDirectory()
{
    const QString &directory = programDirectoryOverride();
    return directory.isEmpty() ? QCoreApplication::applicationDirPath() : directory;
}

SettingsFolder &XMLReadWriteController::files()
{
    const QString directory = programDirectory();
    // Compared on each access, so a directory set after the first read takes effect at the next
    // use.
    if (directory != settingsFolder.programDirectory()) {
        // What was read in another folder is no base for a save here.
        values.storedApplications.reset();
        values.storedServers.reset();
    }
    settingsFolder.setProgramDirectory(directory);
    return settingsFolder;
}

void XMLReadWriteController::readSettingsFiles()
{
    // Values return to their defaults first, so nothing from an earlier read lingers, the EDID map
    // included, which parsing only adds to.
    values = Values();
    files().prepare(
        {XMLFileType::MONITORED_APPLICATIONS, XMLFileType::ADVANCED_SETTINGS, XMLFileType::MONITORED_SERVERS});
    // Each file is read on its own; a failed read leaves that file's values at their defaults and
    // the remaining files are still read.
    for (XML_FILE_TYPE type : {XMLFileType::PLATFORM_CAPABILITY, XMLFileType::ADVANCED_SETTINGS,
                               XMLFileType::EDID_SETTINGS, XMLFileType::MONITORED_APPLICATIONS,
                               XMLFileType::DEVICE_STATE, XMLFileType::PAIRING, XMLFileType::MONITORED_SERVERS})
        readXML(type);
}

// ---- checks and recovery ----------------------------------------------------

bool XMLReadWriteController::readXML(XML_FILE_TYPE type)
{
    // Six types must pass files().readable first, and && skips the parse when they do not; any
    // other type is parsed directly.
    switch (type) {
    case XMLFileType::ADVANCED_SETTINGS:
        // The callables let readAdvancedSettings parse the file, learn the timeout held now and
        // apply factory values; the last sets only the three application fields, leaving
        // applicationPath and playerFailOverValue untouched.
        return files().readAdvancedSettings({[this, type] { return parseXMLFile(type); },
                                             [this] { return values.advanceSetting[2]; },
                                             [this](const settingslayout::AdvancedSettings &factory) {
                                                 values.advanceSetting[0] = factory.alwaysShow;
                                                 values.advanceSetting[1] = factory.enableWdt;
                                                 values.advanceSetting[2] = factory.timeOutValue;
                                             }});
    case XMLFileType::MONITORED_APPLICATIONS:
    case XMLFileType::MONITORED_SERVERS:
    case XMLFileType::PLATFORM_CAPABILITY:
    case XMLFileType::EDID_SETTINGS:
    case XMLFileType::DEVICE_STATE:
    case XMLFileType::PAIRING: return files().readable(type) && parseXMLFile(type);
    default: return parseXMLFile(type);
    }
}

bool XMLReadWriteController::writeXML(XML_FILE_TYPE type)
{
    using Missing = SettingsFolder::Missing;
    // Each type written here is saved only after files() agrees: savable with Missing::Recovered
    // for three types, usable for the servers list.
    switch (type) {
    case XMLFileType::MONITORED_APPLICATIONS:
        return files().savable(type, Missing::Recovered) && writeWDTApplicationXML(type);
    case XMLFileType::ADVANCED_SETTINGS:
        return files().savable(type, Missing::Recovered) && writeWDTAdvancedSettingXML(type);
    case XMLFileType::PLATFORM_CAPABILITY:
        return files().savable(type, Missing::Recovered) && writeWDTDependencySettingXML(type);
    case XMLFileType::EDID_SETTINGS:
    case XMLFileType::DEVICE_STATE:
    case XMLFileType::PAIRING:
        // The service writes these; the application only clears away a broken one.
        files().savable(type, Missing::Created);
        // Always false, whatever savable did, since no content of these files is written here.
        return false;
    case XMLFileType::MONITORED_SERVERS: return files().usable(type) && writeServerMonitorXML(type);
    default: return false;
    }
}

bool XMLReadWriteController::copyDefaultXmls(XML_FILE_TYPE type)
{
    return files().restore(type);
}

void XMLReadWriteController::restartSystem()
{
    qInfo("START");
    systemcommand::scheduleReboot();
    qInfo("END");
}

bool XMLReadWriteController::fileExist(XML_FILE_TYPE type)
{
    return files().exists(type);
}

bool XMLReadWriteController::IsSchemaValid(XML_FILE_TYPE type)
{
    // The two entry lists check their entry template rather than the file; the rest check the file
    // itself, and an unlisted type counts as invalid.
    switch (type) {
    case XMLFileType::ADVANCED_SETTINGS:
    case XMLFileType::PLATFORM_CAPABILITY:
    case XMLFileType::EDID_SETTINGS:
    case XMLFileType::DEVICE_STATE:
    case XMLFileType::PAIRING: return files().fileValid(type);
    case XMLFileType::MONITORED_APPLICATIONS:
    case XMLFileType::MONITORED_SERVERS: return files().templateValid(type);
    default: return false;
    }
}

bool XMLReadWriteController::IsApplicationXmlSchemaValid(XML_FILE_TYPE)
{
    // The argument is not used: the applications file is checked in every case.
    return files().fileValid(XMLFileType::MONITORED_APPLICATIONS);
}

bool XMLReadWriteController::IsServerXmlSchemaValid(XML_FILE_TYPE)
{
    // The argument is not used: the servers file is checked in every case.
    return files().fileValid(XMLFileType::MONITORED_SERVERS);
}

bool XMLReadWriteController::IsXmlSchemaValid(const QString &schemaPath, const QString &xmlPath)
{
    return SettingsFolder::valid(schemaPath, xmlPath);
}

const QString XMLReadWriteController::getXMLFileName(XML_FILE_TYPE type)
{
    // The tool's and the service's own files have no path here.
    const bool known = type != XMLFileType::SAVED_TOPOLOGIES && type != XMLFileType::FAILOVER_PLATFORMS;
    const QString path = known ? settingsfiles::filePath(programDirectory(), type) : QString();
    // Logged on every call, the empty path of the two excluded types included.
    qInfo("Path : %s", qUtf8Printable(path));
    return path;
}

// ---- reading ----------------------------------------------------------------

bool XMLReadWriteController::parseXMLFile(XML_FILE_TYPE type)
{
    // nofollowfile::readAll yields nullopt when the file cannot be read, and the read then fails
    // without changing any value.
    const std::optional<QByteArray> content = nofollowfile::readAll(getXMLFileName(type));
    if (!content)
        return false;
    // A file that cannot be parsed (or declares a document type) reads as an empty document.
    const QDomDocument document = xmltext::parseDocument(*content).value_or(QDomDocument());

    // Decided by the names alone; an entry list without entries matches nothing and
    // leaves the list in memory as it was.
    const QDomElement root = document.documentElement();
    // The checks run in this order and the first match wins: entry lists and the EDID and pairing
    // files are recognised by their first child, the rest by their root.
    const QDomElement first = root.firstChildElement();
    if (first.tagName() == applicationEntryName)
        return parseWDTApplicationInfo(first);
    if (root.tagName() == QLatin1String("AdvancedSetting"))
        return parseWDTAdvancedSetting(root, type);
    if (root.tagName() == QLatin1String("PltDependencySetting"))
        return parseWDTPltDependencySetting(root, type);
    if (first.tagName() == QLatin1String("Detail"))
        return parseEDIDInfoSetting(first, type);
    if (root.tagName() == QLatin1String("VyxConfigurationSetting"))
        return parseStateSetting(root, type);
    if (first.tagName() == QLatin1String("PairedVYXsDetailTag"))
        return parsepairedInfoSetting(first, type);
    if (first.tagName() == serverEntryName)
        return parseServerMonitoringXML(first);
    return false;
}

bool XMLReadWriteController::parseWDTAdvancedSetting(QDomElement element, XML_FILE_TYPE)
{
    if (element.tagName() != QLatin1String("AdvancedSetting"))
        return false;
    // Unlike a save, a read takes all five values from the file, the service's path and failover
    // value included.
    const settingslayout::AdvancedSettings settings = settingslayout::readAdvancedSettings(element);
    values.advanceSetting[0] = settings.alwaysShow;
    values.advanceSetting[1] = settings.enableWdt;
    values.advanceSetting[2] = settings.timeOutValue;
    values.playerFailOverValue = settings.playerFailOverValue;
    values.applicationPath = settings.applicationPath;
    return true;
}

bool XMLReadWriteController::parseWDTPltDependencySetting(QDomElement element, XML_FILE_TYPE)
{
    if (element.tagName() != QLatin1String("PltDependencySetting"))
        return false;
    values.platformCapable = xmltext::intAttribute(element, QStringLiteral("PlatformCapable"));
    values.driverPresent = xmltext::intAttribute(element, QStringLiteral("DriverPresent"));
    values.playerFailoverCapability = xmltext::intAttribute(element, QStringLiteral("PlayerFailoverCapability"));
    values.hardwareLedSupport = xmltext::intAttribute(element, QStringLiteral("IsHardwareLEDSupports"));
    values.serverMonitorCapability = xmltext::intAttribute(element, QStringLiteral("ServerMonitorCapability"));
    values.advancedSettingCapability = xmltext::intAttribute(element, QStringLiteral("AdvancedSettingCapability"));
    values.alwaysWdt = xmltext::intAttribute(element, QStringLiteral("AlwaysWDT"));
    return true;
}

bool XMLReadWriteController::parseStateSetting(QDomElement element, XML_FILE_TYPE)
{
    if (element.tagName() != QLatin1String("VyxConfigurationSetting"))
        return false;
    values.currentVyxDisplayState = xmltext::intAttribute(element, QStringLiteral("CurrentVyxDisplayState"));
    values.currentVyxState = xmltext::intAttribute(element, QStringLiteral("CurrentVyxState"));
    values.configStatus = xmltext::intAttribute(element, QStringLiteral("ConfigStatus"));
    qInfo() << QStringLiteral("read from XML displayMessage") << values.currentVyxDisplayState;
    qInfo() << QStringLiteral("read from XML currentState") << values.currentVyxState;
    qInfo() << QStringLiteral("read from XML configToolState") << values.configStatus;
    return true;
}

bool XMLReadWriteController::parseEDIDInfoSetting(QDomElement element, XML_FILE_TYPE)
{
    // Entries are added to what an earlier read left; a repeated EDID keeps the last name.
    for (QDomElement detail = element; !detail.isNull() && detail.tagName() == QLatin1String("Detail");
         detail = detail.nextSiblingElement()) {
        const QByteArray manufacturer = detail.attribute(QStringLiteral("manufacture_name")).toUtf8();
        const QByteArray edid = detail.attribute(QStringLiteral("EDID")).toUtf8();
        qInfo("EDID MD5 Info %s, Manufacture Info:: %s", edid.constData(), manufacturer.constData());
        // insert replaces the name of an EDID already in the map; the key is the EDID attribute's
        // text as UTF-8.
        values.edidMap.insert(edid, manufacturer);
    }
    return true;
}

bool XMLReadWriteController::parsepairedInfoSetting(QDomElement element, XML_FILE_TYPE)
{
    // The list is replaced even when the file holds no pairs, and the read then reports failure.
    values.pairedList = settingslayout::readPairs(element);
    return !values.pairedList.isEmpty();
}

bool XMLReadWriteController::parseWDTApplicationInfo(QDomElement element)
{
    values.applications = applicationsOf(element);
    // The copy becomes the base of the next save: saveList merges into the file only what differs
    // from it.
    values.storedApplications = values.applications;
    return true;
}

QList<appMonitor::WDTApplicationData> XMLReadWriteController::applicationsOf(QDomElement first)
{
    QList<appMonitor::WDTApplicationData> applications;
    // Walks consecutive sibling entries from first and stops at the first element with another
    // tag, so anything after it is ignored.
    for (QDomElement entry = first; !entry.isNull() && entry.tagName() == applicationEntryName;
         entry = entry.nextSiblingElement()) {
        // Fields the entry does not name keep a record's defaults (60 s, monitored, LED on).
        appMonitor::WDTApplicationData application{QString(), QString()};
        application.setApp(Wdt_Application());
        insertDataToAPP(entry, application);
        applications.append(application);
    }
    return applications;
}

void XMLReadWriteController::insertDataToAPP(QDomElement element, appMonitor::WDTApplicationData &application)
{
    // Fields match by tag in any order; unknown tags are skipped, numbers that do not parse read
    // as 0, and a state word matching no known state leaves the record's state.
    for (QDomElement field = element.firstChildElement(); !field.isNull(); field = field.nextSiblingElement()) {
        const QString name = field.tagName();
        const QString text = field.text();
        if (name == QLatin1String("Name")) {
            application.setName(text);
        } else if (name == QLatin1String("Path")) {
            application.setPath(text);
        } else if (name == QLatin1String("State")) {
            APPLICATION_STATE state = application.getState();
            convertStringToState(state, text);
            application.setState(state);
        } else if (name == QLatin1String("_previousState")) {
            APPLICATION_STATE state = application.getPreviousState();
            convertStringToState(state, text);
            application.setPreviousState(state);
        } else if (name == QLatin1String("FailureCount")) {
            application.setFailureCount(text.toInt());
        } else if (name == QLatin1String("TimeOutValue")) {
            application.setTimeOutValue(text.toInt());
        } else if (name == QLatin1String("FailureMax")) {
            application.setFailureMax(text.toInt());
        } else if (name == QLatin1String("MonitoringEnabled")) {
            application.setMonitoringEnabled(convertStringToBool(text));
        } else if (name == QLatin1String("LedMonitoringEnabled")) {
            application.setLedMonitoringEnabled(convertStringToBool(text));
        } else if (name == QLatin1String("FirstFailureFlag")) {
            application.setFirstFailure(convertStringToBool(text));
        }
    }
}

bool XMLReadWriteController::parseServerMonitoringXML(QDomElement element)
{
    values.servers = serversOf(element);
    // As for applications, the copy is the base the next servers save merges against.
    values.storedServers = values.servers;
    return true;
}

QList<ServerMonitorStruct> XMLReadWriteController::serversOf(QDomElement first)
{
    QList<ServerMonitorStruct> servers;
    for (QDomElement entry = first; !entry.isNull() && entry.tagName() == serverEntryName;
         entry = entry.nextSiblingElement()) {
        ServerMonitorStruct server;
        setServerData(entry, server);
        servers.append(server);
    }
    return servers;
}

void XMLReadWriteController::setServerData(QDomElement element, ServerMonitorStruct &server)
{
    for (QDomElement field = element.firstChildElement(); !field.isNull(); field = field.nextSiblingElement()) {
        const QString name = field.tagName();
        // Tags not named here are skipped; only a nonzero integer reads as enabled, matching the 1
        // or 0 that addServerDataTagData writes.
        if (name == QLatin1String("RefreshIntervalValue"))
            server.refreshInterval = field.text().toInt();
        else if (name == QLatin1String("ServerMonitoringEnabled"))
            server.monitoringEnabled = field.text().toInt() != 0;
        else if (name == QLatin1String("ServerName"))
            server.serverName = field.text();
        else if (name == QLatin1String("ServerKey"))
            server.key = field.text().toLongLong();
    }
}

// ---- writing ----------------------------------------------------------------

bool XMLReadWriteController::writeWDTAdvancedSettingXML(XML_FILE_TYPE type)
{
    // Names all three application fields, so each is written from memory.
    return writeAdvancedSettings(type, settingslayout::AlwaysShowField | settingslayout::EnableWdtField
                                           | settingslayout::TimeOutValueField);
}

bool XMLReadWriteController::writeAdvancedSettingFields(int fields)
{
    constexpr XML_FILE_TYPE type = XMLFileType::ADVANCED_SETTINGS;
    // Writes only the fields named, after the same savable check writeXML makes.
    return files().savable(type, SettingsFolder::Missing::Recovered) && writeAdvancedSettings(type, fields);
}

bool XMLReadWriteController::writeAdvancedSettings(XML_FILE_TYPE type, int fields)
{
    // The application path and the player-failover value are the service's, and every field
    // not named is another program's to change: they are kept as the file holds them, and
    // the store takes them over.
    constexpr int applicationFields = settingslayout::AlwaysShowField | settingslayout::EnableWdtField
                                      | settingslayout::TimeOutValueField;
    // advanceSetting holds always-show at 0, the enable flag at 1 and the timeout at 2, the order
    // the parser fills.
    const int *advanced = values.advanceSetting;
    const std::optional<settingslayout::AdvancedSettings> written = settingslayout::updateAdvancedSettings(
        getXMLFileName(type),
        {advanced[0], advanced[1], advanced[2], values.applicationPath, values.playerFailOverValue},
        fields & applicationFields, settingsfiles::fileMode(type));
    // On failure, memory keeps the values it held before the save.
    if (!written)
        return false;
    // Memory takes what was written, so fields not named come back as the file held them and a
    // later save writes them back unchanged.
    values.advanceSetting[0] = written->alwaysShow;
    values.advanceSetting[1] = written->enableWdt;
    values.advanceSetting[2] = written->timeOutValue;
    values.applicationPath = written->applicationPath;
    values.playerFailOverValue = written->playerFailOverValue;
    return true;
}

bool XMLReadWriteController::rereadAdvancedSettings()
{
    constexpr XML_FILE_TYPE type = XMLFileType::ADVANCED_SETTINGS;
    // The file is parsed again only when it is valid; otherwise memory is left as it is.
    return files().fileValid(type) && parseXMLFile(type);
}

bool XMLReadWriteController::writeWDTDependencySettingXML(XML_FILE_TYPE type)
{
    QDomDocument document;
    // Only PlatformCapable and DriverPresent go into the new document, which replaces the file
    // whole.
    QDomElement root = document.createElement(QStringLiteral("PltDependencySetting"));
    root.setAttribute(QStringLiteral("PlatformCapable"), values.platformCapable);
    root.setAttribute(QStringLiteral("DriverPresent"), values.driverPresent);
    document.appendChild(root);
    return files().save(type, document);
}

std::optional<QDomDocument> XMLReadWriteController::readTemplate(XML_FILE_TYPE type)
{
    // A template that cannot be parsed would drop every entry from the file, so it
    // counts as unreadable and the file keeps its content.
    const std::optional<QByteArray> content = nofollowfile::readAll(files().templatePath(type));
    std::optional<QDomDocument> document = content ? xmltext::parseDocument(*content) : std::nullopt;
    if (!document)
        qCritical("Error While Reading the File");
    return document;
}

bool XMLReadWriteController::writeEntries(XML_FILE_TYPE type, const QString &rootName, qsizetype count,
                                          const std::function<void(QDomElement &, qsizetype)> &fillEntry)
{
    const std::optional<QDomDocument> entryTemplate = readTemplate(type);
    if (!entryTemplate)
        return false;
    // The template's root is one complete entry, deep-copied once per item, so every field tag it
    // holds is there for fillEntry to set.
    const QDomElement templateEntry = entryTemplate->documentElement();
    QDomDocument document;
    QDomElement root = document.createElement(rootName);
    document.appendChild(root);
    // A count of 0 writes a root with no entries; parseXMLFile then matches nothing when it reads
    // the file back.
    for (qsizetype index = 0; index < count; ++index) {
        QDomElement entry = document.importNode(templateEntry, true).toElement();
        fillEntry(entry, index);
        root.appendChild(entry);
    }
    // Built whole in memory and renamed into place: the service reads the shared files
    // at any time, and a failed save leaves the previous content.
    return files().save(type, document);
}

std::optional<QDomElement> XMLReadWriteController::readListFile(XML_FILE_TYPE type, const QString &rootName)
{
    const std::optional<QByteArray> content = nofollowfile::readAll(getXMLFileName(type));
    const std::optional<QDomDocument> document = content ? xmltext::parseDocument(*content) : std::nullopt;
    // A root other than the list's own, like an unreadable or unparsable file, gives nothing to
    // merge into, and saveList then writes the list whole.
    if (!document || document->documentElement().tagName() != rootName)
        return std::nullopt;
    return document->documentElement();
}

template <typename Rules>
bool XMLReadWriteController::saveList(XML_FILE_TYPE type, const QString &rootName, QList<typename Rules::Entry> &list,
                                      std::optional<QList<typename Rules::Entry>> &stored,
                                      const std::function<QList<typename Rules::Entry>(QDomElement)> &entriesOf,
                                      const std::function<void(QDomElement &, const typename Rules::Entry &)> &fill)
{
    using Entry = typename Rules::Entry;
    // The folder lock lasts to the end of the function, so the read of theirs, the merge and the
    // write form one step for any program taking the same lock.
    const SettingsFileLock lock(QFileInfo(files().filePath(type)).absolutePath());
    // mine keeps the list as the window left it, since list is replaced by the merge; remembered
    // receives it too.
    const QList<Entry> mine = list;
    // Without a base (the list was never read here) the list is saved whole; so it is over a
    // file that cannot be read as the list.
    const std::optional<QDomElement> file = stored ? readListFile(type, rootName) : std::nullopt;
    if (file) {
        const QList<Entry> theirs = entriesOf(file->firstChildElement());
        // Example: base [A], mine [A changed, B added], theirs [A, C] gives [A with this program's
        // changes, C, B], or [A changed, C] and a warning for B when the list has reached
        // Rules::limit.
        list = listmerge::merge<Entry>(*stored, Rules::prepared(mine, *stored, theirs), theirs, Rules(), Rules::limit,
                                       [](const Entry &left) {
                                           qWarning("%s not added: the list holds %d entries already",
                                                    qUtf8Printable(Rules::describe(left)), int(Rules::limit));
                                       });
        // When the merged list matches the file field by field nothing is written, but the base
        // still moves on to the merged list.
        if (Rules::sameStored(list, theirs)) {
            stored = Rules::remembered(list, mine);
            return true;
        }
    }
    // Reached without a base, when the file cannot be read as the list, or when the merge differs
    // from the file.
    const bool written = writeEntries(type, rootName, list.size(), [&list, &fill](QDomElement &entry, qsizetype index) {
        fill(entry, list.at(index));
    });
    // After a failed write the base stays as it was while list already holds the merged entries,
    // so the next save merges again from the same base.
    if (written)
        stored = Rules::remembered(list, mine);
    return written;
}

bool XMLReadWriteController::writeWDTApplicationXML(XML_FILE_TYPE type)
{
    return saveList<ApplicationListMerge>(
        type, QStringLiteral("ArrayOfWdtApplication"), values.applications, values.storedApplications,
        [this](QDomElement first) { return applicationsOf(first); },
        [this](QDomElement &entry, const appMonitor::WDTApplicationData &application) {
            writeWDTApplicationDataIntoXML(entry, application);
        });
}

void XMLReadWriteController::writeWDTApplicationDataIntoXML(QDomElement &element,
                                                            const appMonitor::WDTApplicationData &application)
{
    // Template entries with another tag are left as the template holds them.
    if (element.tagName() != applicationEntryName)
        return;
    for (QDomElement field = element.firstChildElement(); !field.isNull(); field = field.nextSiblingElement())
        insertDataInXMLTag(field, application);
}

void XMLReadWriteController::insertDataInXMLTag(QDomElement &element, const appMonitor::WDTApplicationData &application)
{
    const QString name = element.tagName();
    QString text;
    if (name == QLatin1String("Name"))
        text = xmltext::stripInvalidXmlChars(application.getName());
    else if (name == QLatin1String("Path"))
        text = xmltext::stripInvalidXmlChars(application.getPath());
    else if (name == QLatin1String("State"))
        convertStateToString(application.getState(), text);
    else if (name == QLatin1String("_previousState"))
        convertStateToString(application.getPreviousState(), text);
    else if (name == QLatin1String("FailureCount"))
        text = QString::number(application.getFailureCount());
    else if (name == QLatin1String("TimeOutValue"))
        text = QString::number(application.getTimeOutValue());
    else if (name == QLatin1String("FailureMax"))
        text = QString::number(application.getFailureMax());
    else if (name == QLatin1String("MonitoringEnabled"))
        convertBoolToString(text, application.getMonitoringEnabled());
    else if (name == QLatin1String("LedMonitoringEnabled"))
        convertBoolToString(text, application.getLedMonitoringEnabled());
    else if (name == QLatin1String("FirstFailureFlag"))
        convertBoolToString(text, application.getFirstFailure());
    // The value goes into the field's first child node, so it is written only where the template
    // field already holds text; a tag not handled above gets empty text.
    element.firstChild().setNodeValue(text);
}

bool XMLReadWriteController::writeServerMonitorXML(XML_FILE_TYPE type)
{
    // serversOf is handed over as a plain function with no object bound, where the applications
    // reader is wrapped in a lambda.
    return saveList<ServerListMerge>(type, QStringLiteral("ArrayOfServerMonitor"), values.servers, values.storedServers,
                                     &serversOf, [this](QDomElement &entry, const ServerMonitorStruct &server) {
                                         writeServerMonitorDataIntoXML(entry, server);
                                     });
}

void XMLReadWriteController::writeServerMonitorDataIntoXML(QDomElement &element, const ServerMonitorStruct &server)
{
    if (element.tagName() != serverEntryName)
        return;
    for (QDomElement field = element.firstChildElement(); !field.isNull(); field = field.nextSiblingElement())
        addServerDataTagData(field, server);
}

void XMLReadWriteController::addServerDataTagData(QDomElement &element, const ServerMonitorStruct &server)
{
    const QString name = element.tagName();
    QString text;
    if (name == QLatin1String("ServerName"))
        text = xmltext::stripInvalidXmlChars(server.serverName);
    else if (name == QLatin1String("ServerKey"))
        text = QString::number(server.key);
    else if (name == QLatin1String("RefreshIntervalValue"))
        text = QString::number(server.refreshInterval);
    else if (name == QLatin1String("ServerMonitoringEnabled"))
        text = server.monitoringEnabled ? QStringLiteral("1") : QStringLiteral("0");
    // As for applications, the value goes into the template field's first child node, and an
    // unhandled tag gets empty text.
    element.firstChild().setNodeValue(text);
}

// ---- text conversions -------------------------------------------------------

void XMLReadWriteController::convertStateToString(APPLICATION_STATE state, QString &text)
{
    // text keeps what the caller passed when the state is not in allApplicationStates; otherwise
    // it gets that state's word.
    for (APPLICATION_STATE known : allApplicationStates) {
        if (known == state)
            text = QLatin1String(applicationStateWord(known));
    }
}

void XMLReadWriteController::convertStringToState(APPLICATION_STATE &state, const QString &text)
{
    // state keeps the caller's value when text matches no state's word exactly.
    for (APPLICATION_STATE known : allApplicationStates) {
        if (text == QLatin1String(applicationStateWord(known)))
            state = known;
    }
}

void XMLReadWriteController::convertBoolToString(QString &text, bool value)
{
    text = value ? QStringLiteral("true") : QStringLiteral("false");
}

bool XMLReadWriteController::convertStringToBool(const QString &text)
{
    // Only the exact lowercase word true reads as true; True, 1 or an empty field read as false,
    // matching the words convertBoolToString writes.
    return text == QLatin1String("true");
}

// ---- values -----------------------------------------------------------------

QList<appMonitor::WDTApplicationData> XMLReadWriteController::getXMLAppData() const
{
    return values.applications;
}

void XMLReadWriteController::setXmlAppData(const QList<appMonitor::WDTApplicationData> &applications)
{
    // Changes memory only and leaves storedApplications as the last read or save set it, so the
    // next writeXML merges this list against that base.
    values.applications = applications;
}

QList<ServerMonitorStruct> XMLReadWriteController::getXMLServerData() const
{
    return values.servers;
}

void XMLReadWriteController::setXmlServerData(const QList<ServerMonitorStruct> &servers)
{
    // Memory only; storedServers stays the base for the next merge.
    values.servers = servers;
}

int *XMLReadWriteController::getAdvanceSetting()
{
    // Points into the instance's own array, which lives as long as the instance; writes through it
    // change the values the next save writes.
    return values.advanceSetting;
}

void XMLReadWriteController::setAdvanceSetting(int enabled, int timeout)
{
    // Indexes 1 and 2 are the enable flag and the timeout; index 0 is set through setShowStartup.
    values.advanceSetting[1] = enabled;
    values.advanceSetting[2] = timeout;
}

void XMLReadWriteController::setShowStartup(int alwaysShow)
{
    values.advanceSetting[0] = alwaysShow;
}

int XMLReadWriteController::getPlayerFailOverValue() const
{
    return values.playerFailOverValue;
}

void XMLReadWriteController::setPlayerFailOverValue(int value)
{
    // Memory only; writeAdvancedSettings sends it along but then takes the value the file ends up
    // holding.
    values.playerFailOverValue = value;
}

QString XMLReadWriteController::getAppPath() const
{
    return values.applicationPath;
}

void XMLReadWriteController::setAppPath(const QString &path)
{
    // Memory only; like the failover value, a save replaces it with what the file holds.
    values.applicationPath = path;
}

int XMLReadWriteController::getPltDependencySetting()
{
    return values.platformCapable;
}

void XMLReadWriteController::setPltDependencySetting(int value)
{
    // Saved by writeWDTDependencySettingXML together with the driver value.
    values.platformCapable = value;
}

int XMLReadWriteController::getDrvDependencySetting() const
{
    return values.driverPresent;
}

void XMLReadWriteController::setDrvDependencySetting(int value)
{
    values.driverPresent = value;
}

int XMLReadWriteController::getPlayerFailoverSettings() const
{
    return values.playerFailoverCapability;
}

int XMLReadWriteController::getIsHardwareLEDSupport() const
{
    return values.hardwareLedSupport;
}

int XMLReadWriteController::getIsServerMonitorSupport() const
{
    return values.serverMonitorCapability;
}

int XMLReadWriteController::getAdvanceSettingSupport() const
{
    return values.advancedSettingCapability;
}

int XMLReadWriteController::getAlwaysWDTEnable() const
{
    return values.alwaysWdt;
}

int XMLReadWriteController::getCurrentState() const
{
    return values.currentVyxState;
}

int XMLReadWriteController::getDisplayMessage() const
{
    return values.currentVyxDisplayState;
}

int XMLReadWriteController::getConfigToolState() const
{
    return values.configStatus;
}

QList<PairedInfoStruct> XMLReadWriteController::getConfiguredPairedInfoSaved() const
{
    // Returned by value, so a caller's changes to the list do not reach the stored values.
    return values.pairedList;
}

QMap<QByteArray, QByteArray> XMLReadWriteController::getEdidMap() const
{
    // Returned by value; the map is refilled only by a read of the EDID file.
    return values.edidMap;
}

} // namespace data
