#pragma once

#include "appmonitor/wdtapplicationdata.h"
#include "protocol/failoverrecords.h"
#include "servermonitor/servermonitorstruct.h"
#include "settings/ixmlreadwritecontroller.h"
#include "settings/settingsfolder.h"

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QMap>

#include <functional>
#include <optional>

namespace data {

// The monitoring application's settings store: the settings files beside the
// program (the shared ones and the application's own monitored-applications and
// monitored-servers files), each checked against its schema before it is read or
// rewritten. A missing or broken file is restored from "config" or deleted, and
// the machine reboots a minute later. Used from the GUI thread only, so it has no lock.
class XMLReadWriteController : public iXMLReadWriteController
{
public:
    // Built on first use; building reads every file.
    static XMLReadWriteController *Inst();

    // The folder the files live in: the executable's, unless tests name another
    // (before the first Inst(), or followed by readSettingsFiles()).
    static void setProgramDirectory(const QString &directory);
    static QString programDirectory();

    // What building does: every value back to its initial value, stale temporary files of
    // the files this program writes removed, then the files
    // read in the order capability, advanced, EDID, applications, device state,
    // pairing, servers. A reboot asked for by one file does not stop the others.
    void readSettingsFiles();

    bool readXML(XML_FILE_TYPE type) override;
    bool writeXML(XML_FILE_TYPE type) override;

    // Restores the factory copy (types 0, 1, 8: data file and template together)
    // or deletes the file (types 2, 3, 4, 7). Returns whether anything on disk
    // changed, which is what a reboot is for (SettingsFolder::restore).
    bool copyDefaultXmls(XML_FILE_TYPE type);
    // "shutdown -r +1": the machine restarts a minute later; the program keeps running.
    void restartSystem();

    // Types 0 and 8 need the data file and its template.
    bool fileExist(XML_FILE_TYPE type);
    // The data file against its schema; for types 0 and 8 the template against its own.
    bool IsSchemaValid(XML_FILE_TYPE type);
    bool IsApplicationXmlSchemaValid(XML_FILE_TYPE type);
    bool IsServerXmlSchemaValid(XML_FILE_TYPE type);
    bool IsXmlSchemaValid(const QString &schemaPath, const QString &xmlPath);

    const QString getXMLFileName(XML_FILE_TYPE type) override;
    // Reads whichever layout the file holds, without checks.
    bool parseXMLFile(XML_FILE_TYPE type) override;

    bool parseWDTAdvancedSetting(QDomElement element, XML_FILE_TYPE type) override;
    bool parseWDTPltDependencySetting(QDomElement element, XML_FILE_TYPE type) override;
    bool parseStateSetting(QDomElement element, XML_FILE_TYPE type);
    bool parseEDIDInfoSetting(QDomElement element, XML_FILE_TYPE type);
    bool parsepairedInfoSetting(QDomElement element, XML_FILE_TYPE type);
    bool writeWDTAdvancedSettingXML(XML_FILE_TYPE type) override;
    // Only PlatformCapable and DriverPresent; the service owns the capability file.
    bool writeWDTDependencySettingXML(XML_FILE_TYPE type) override;

    bool convertStringToBool(const QString &text) override;

    // The lists are saved by merging (listmerge): what changed in the list set here since the
    // file was last read or saved goes into the file as it is now, under the folder's settings
    // lock, and the file is written where that differs from what it holds. After the save the
    // list here is the merged one, what the file holds with this program's changes (also when
    // the write failed), which the monitors then take over.
    QList<appMonitor::WDTApplicationData> getXMLAppData() const;
    void setXmlAppData(const QList<appMonitor::WDTApplicationData> &applications);
    QList<ServerMonitorStruct> getXMLServerData() const;
    void setXmlServerData(const QList<ServerMonitorStruct> &servers);
    // Reads the advanced settings again when the file is valid (another program changed it),
    // with no recovery: a file that is not valid is left to the next start. Whether it was read.
    bool rereadAdvancedSettings();

    // The store's own AlwaysShow, EnableWDT, TimeOutValue, writable.
    int *getAdvanceSetting() override;
    void setAdvanceSetting(int enabled, int timeout) override;
    // Saves only the given fields of the application's (settingslayout::AdvancedField flags:
    // AlwaysShow, EnableWDT, TimeOutValue), each other field as the file holds it.
    bool writeAdvancedSettingFields(int fields);
    void setShowStartup(int alwaysShow);
    int getPlayerFailOverValue() const;
    // Memory only: the file's value is the service's, and the next writeXML(1) takes it over.
    void setPlayerFailOverValue(int value);
    QString getAppPath() const override;
    void setAppPath(const QString &path) override;

    int getPltDependencySetting() override;
    void setPltDependencySetting(int value) override;
    int getDrvDependencySetting() const;
    void setDrvDependencySetting(int value) override;
    int getPlayerFailoverSettings() const;
    int getIsHardwareLEDSupport() const;
    int getIsServerMonitorSupport() const;
    int getAdvanceSettingSupport() const;
    int getAlwaysWDTEnable() const;

    int getCurrentState() const;
    int getDisplayMessage() const;
    int getConfigToolState() const;
    QList<PairedInfoStruct> getConfiguredPairedInfoSaved() const;
    // EDID text to manufacturer name.
    QMap<QByteArray, QByteArray> getEdidMap() const;

    ~XMLReadWriteController() override;

private:
    XMLReadWriteController();

    // Values before any file is read.
    struct Values {
        int advanceSetting[3] = {0, 0, 0}; // AlwaysShow, EnableWDT, TimeOutValue
        int playerFailOverValue = -1;
        QString applicationPath;
        int platformCapable = 0;
        int driverPresent = 0;
        int playerFailoverCapability = 0;
        int hardwareLedSupport = 0;
        int serverMonitorCapability = 0;
        int advancedSettingCapability = 0;
        int alwaysWdt = 0;
        int currentVyxState = -1;
        int currentVyxDisplayState = -1;
        int configStatus = 0;
        QMap<QByteArray, QByteArray> edidMap;
        QList<PairedInfoStruct> pairedList;
        QList<appMonitor::WDTApplicationData> applications;
        QList<ServerMonitorStruct> servers;
        // The lists as this program last read or saved them in this folder, the base its
        // changes are told against; nothing before.
        std::optional<QList<appMonitor::WDTApplicationData>> storedApplications;
        std::optional<QList<ServerMonitorStruct>> storedServers;
    };

    // The settings folder at the program directory now.
    SettingsFolder &files();

    bool parseWDTApplicationInfo(QDomElement element);
    QList<appMonitor::WDTApplicationData> applicationsOf(QDomElement first);
    void insertDataToAPP(QDomElement element, appMonitor::WDTApplicationData &application);
    // The list the file holds now; nothing when it cannot be read as that list.
    std::optional<QDomElement> readListFile(XML_FILE_TYPE type, const QString &rootName);
    // Saves list under the folder's settings lock, merged (listmerge, by Rules) with the file as
    // it is now where stored is its base; list becomes what was saved, stored its next base.
    template <typename Rules>
    bool saveList(XML_FILE_TYPE type, const QString &rootName, QList<typename Rules::Entry> &list,
                  std::optional<QList<typename Rules::Entry>> &stored,
                  const std::function<QList<typename Rules::Entry>(QDomElement)> &entriesOf,
                  const std::function<void(QDomElement &, const typename Rules::Entry &)> &fill);
    bool writeWDTApplicationXML(XML_FILE_TYPE type);
    void writeWDTApplicationDataIntoXML(QDomElement &element, const appMonitor::WDTApplicationData &application);
    void insertDataInXMLTag(QDomElement &element, const appMonitor::WDTApplicationData &application);
    bool parseServerMonitoringXML(QDomElement element);
    static QList<ServerMonitorStruct> serversOf(QDomElement first);
    static void setServerData(QDomElement element, ServerMonitorStruct &server);
    bool writeServerMonitorXML(XML_FILE_TYPE type);
    void writeServerMonitorDataIntoXML(QDomElement &element, const ServerMonitorStruct &server);
    void addServerDataTagData(QDomElement &element, const ServerMonitorStruct &server);
    // One clone of the type's template per entry, filled by fillEntry(entry, index).
    bool writeEntries(XML_FILE_TYPE type, const QString &rootName, qsizetype count,
                      const std::function<void(QDomElement &, qsizetype)> &fillEntry);
    // The advanced settings with the fields of the application's that are named.
    bool writeAdvancedSettings(XML_FILE_TYPE type, int fields);
    std::optional<QDomDocument> readTemplate(XML_FILE_TYPE type);

    void convertStateToString(APPLICATION_STATE state, QString &text);
    void convertStringToState(APPLICATION_STATE &state, const QString &text);
    void convertBoolToString(QString &text, bool value);

    Values values;
    SettingsFolder settingsFolder; // through files()
};

} // namespace data
