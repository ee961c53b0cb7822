#pragma once

#include "protocol/edidrecord.h"
#include "protocol/failoverrecords.h"
#include "settings/ixmlreadwritecontroller.h"
#include "settings/settingsfolder.h"

#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QStringList>

class QFile;

namespace dataB {

// The three advanced-setting integers in the order the store keeps them.
struct AdvancedSettingValues {
    int alwaysShow = 0;
    int enableWdt = 0;
    int timeout = 0;
};

// The service's store of persistent settings: the settings files next to the
// executable, validated against their schemas, restored or deleted when they
// are missing or broken. Reached from the main thread, the WMI worker and the
// configuration-tool thread; storeMutex guards every value and every file access.
class XMLReadWriteControllerbase : public QObject, public iXMLReadWriteController
{
public:
    static XMLReadWriteControllerbase *Inst();

    // Tests point the store at another program directory; the default is the executable's.
    void setProgramDirectory(const QString &directory);
    QString programDirectory() const;
    // At start: the temporary files that killed writes of the service's files left behind go.
    void removeStaleTemporaryFiles();

    bool readXML(XML_FILE_TYPE type) override;
    bool writeXML(XML_FILE_TYPE type) override;

    // Points at the store's own three integers; for callers in the main thread.
    int *getAdvanceSetting() override;
    // Locked copies for other threads.
    AdvancedSettingValues getAdvanceSettingCopy() const;
    void setWatchdogEnabled(int enabled);
    void setAdvanceSetting(int enabled, int timeout) override;

    int getPltDependencySetting() override;
    void setPltDependencySetting(int value) override;
    int getDrvDependencySetting() const;
    void setDrvDependencySetting(int value) override;
    int getPlayerFailoverSetting() const;
    void setPlayerFailoverSetting(int value);
    int getHardwareLEDSupportSetting() const;
    void setHardwareLEDSupportSetting(int value);
    int getServerMonitorCapable() const;
    void setServerMonitorCapable(int value);
    int getAdvancedSettingCapable() const;
    void setAdvancedSettingCapable(int value);
    int getAlwaysWdtCapable() const;
    void setAlwaysWdtCapable(int value);

    void setAppPath(const QString &path) override;
    QString getAppPath() const override;
    int getPlayerFailOverValue() const;
    void setPlayerFailOverValue(int value);

    int getVyxCurrentDisplayState() const;
    void setVyxDisplayState(int state);
    int getVyxCurrentConfigurationState() const;
    void setVyxCurrentConfigurationState(int state);
    int getConfigToolStatus() const;
    void setConfigToolStatus(int status);

    void setEDIDInfo(const QList<st_edidDetail> &edids);
    QList<st_edidDetail> getEdidMap() const;
    QStringList getPlayerFailoverCapableList() const;
    QList<PairedInfoStruct> getConfiguredPairedInfoSaved() const;
    void setConfiguredVYXKeysInfoList(const QList<PairedInfoStruct> &pairs);
    // The address learnt for a player of the stored pair table that has none: kept, and
    // written to the pair address file as a configuration run writes it (the pair table
    // itself stays as it is). A stored address is replaced only when it is `replacing` (an
    // address learnt before, given up). Returns whether a pair took it and the file holds it:
    // one that could not be written is not kept either.
    bool learnPairAddress(const QByteArray &key, quint32 address, quint32 replacing = 0);

    bool writeWDTAdvancedSettingXML(XML_FILE_TYPE type) override;
    bool writeWDTDependencySettingXML(XML_FILE_TYPE type) override;
    bool writeVyxDisplaySettingXML(XML_FILE_TYPE type);
    bool writeEDIDInfo(XML_FILE_TYPE type);
    bool writePairedDetailedInXML(XML_FILE_TYPE type);

    bool convertStringToBool(const QString &text) override;
    bool parseWDTAdvancedSetting(QDomElement element, XML_FILE_TYPE type) override;
    bool parseWDTPltDependencySetting(QDomElement element, XML_FILE_TYPE type) override;
    bool parseVyxConfigurationStateSetting(QDomElement element, XML_FILE_TYPE type);
    bool parsePlayerFailoverCapability(QDomElement element, XML_FILE_TYPE type);
    bool parseEDIDInfoSetting(QDomElement element, XML_FILE_TYPE type);
    bool parsepairedInfoSetting(QDomElement element, XML_FILE_TYPE type);
    const QString getXMLFileName(XML_FILE_TYPE type) override;
    bool parseXMLFile(XML_FILE_TYPE type) override;

    bool fileExist(XML_FILE_TYPE type);
    bool IsSchemaValid(XML_FILE_TYPE type);
    // Restores the factory copy (types 1, 6) or deletes the file (2, 3, 4, 7).
    // Returns whether anything on disk changed, which is what a reboot is for.
    bool copyDefaultXmls(XML_FILE_TYPE type);
    void restartSystem();
    bool DeleteXml(XML_FILE_TYPE type);
    // Only on a regular file this process wrote (see nofollowfile::setMode).
    bool setFilePermissions(const QString &path, int mode);

    ~XMLReadWriteControllerbase() override;

private:
    XMLReadWriteControllerbase();

    // The settings folder at the program directory now.
    SettingsFolder &files() const;
    bool writeDocument(XML_FILE_TYPE type, const QDomDocument &document);
    // The pair list's addresses to the pair address file; a failure is logged and returned.
    bool writePairAddresses();

    mutable QRecursiveMutex storeMutex; // guards everything below
    QString programFolder;
    mutable SettingsFolder settingsFolder; // through files()
    int advanceSetting[3] = {0, 0, 0};     // always-show, watchdog enabled, time-out
    QString appPath;
    int playerFailOverValue = 0;
    int platformCapable = 0;
    int driverPresent = 0;
    int playerFailoverCapability = 0;
    int hardwareLedSupport = 0;
    int serverMonitorCapable = 0;
    int advancedSettingCapable = 0;
    int alwaysWdtCapable = 0;
    int displayState = 0;
    int configurationState = 0;
    int configToolStatus = 0;
    QList<st_edidDetail> edidListToWrite;
    QList<st_edidDetail> edidListRead;
    QStringList failoverCapableList;
    QList<PairedInfoStruct> pairedList;
};

} // namespace dataB
