// The service's settings store against real files and the installed schemas.

#include "commandrecord.h"
#include "concurrentreader.h"
#include "messagecapture.h"
#include "otherswritable.h"
#include "programdirectory.h"
#include "recoverytable.h"
#include "settings/schemavalidator.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "settingssamples.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using dataB::XMLReadWriteControllerbase;
using settingssamples::keyA;
using settingssamples::keyB;
using settingssamples::pair;

namespace {

// The command text a reboot request is recorded as. The tests clear CommandRecord before the call
// under test, so a match can only come from that call.
const QString rebootLine = QStringLiteral("shutdown -r +1");

// Reads the live file of the given type from the program directory and checks it against the
// installed schema for that type. Any result other than Valid counts as false.
bool validates(const ProgramDirectory &dir, XML_FILE_TYPE type)
{
    return schemavalidator::validate(dir.read(settingsfiles::fileName(type)),
                                     settingsfiles::schemaPath(dir.path(), type))
           == schemavalidator::Result::Valid;
}

// The pair addresses live in this file, beside PairedInfoDetails.xml. Its presence, contents and
// validity show where the store put each player's address.
const QString addressFile = QStringLiteral("PairedInfoAddresses.xml");

// The schema the release before the address file (4.0.0.6) validates PairedInfoDetails.xml
// against: no SelfVyxIp, nothing else allowed.
const QByteArray previousReleasePairingSchema = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified">
  <xs:element name="ConfiguredVYXKeysDetails">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="PairedVYXsDetailTag" minOccurs="1" maxOccurs="unbounded">
          <xs:complexType>
            <xs:attribute name="SelfVyxKey" type="xs:string" use="optional"/>
            <xs:attribute name="PairedVYXKey" type="xs:string" use="optional"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

// The older schema goes into a second, throw-away ProgramDirectory, so the directory under test
// keeps only its own files. The live pair table is then validated against it. A SelfVyxIp
// attribute, or any other attribute it does not declare, makes the result false.
bool readableByThePreviousRelease(const ProgramDirectory &dir)
{
    ProgramDirectory schemas;
    schemas.write(QStringLiteral("previous.xsd"), previousReleasePairingSchema);
    return schemavalidator::validate(dir.read(QStringLiteral("PairedInfoDetails.xml")),
                                     schemas.filePath(QStringLiteral("previous.xsd")))
           == schemavalidator::Result::Valid;
}

// The schema is taken from the factory-copy location, not from beside the live file. A missing
// address file or schema therefore gives false rather than a pass.
bool addressFileValidates(const ProgramDirectory &dir)
{
    return schemavalidator::validate(
               dir.read(addressFile),
               settingsfiles::factoryCopyPath(dir.path(), QStringLiteral("PairedInfoAddresses-schema-definition.xsd")))
           == schemavalidator::Result::Valid;
}

// An advanced-settings file with the watchdog off and the time-out as given.
QByteArray advancedSettings(const QString &timeout)
{
    // The time-out text goes in as given, with no check, so a test can store "abc" or "-300" as
    // easily as "120". There is no XML declaration, and PlayerFailOverValue is fixed at 0.
    return QStringLiteral("<AdvancedSetting AlwaysShow=\"1\" EnableWDT=\"0\" TimeOutValue=\"%1\" "
                          "ApplicationPath=\"\" PlayerFailOverValue=\"0\"/>\n")
        .arg(timeout)
        .toUtf8();
}

} // namespace

// Every test points the one process-wide store at a fresh ProgramDirectory before touching files.
// In-memory values are never reset between tests, so each test first sets every value it later
// compares.
class TestServiceSettingsStore : public QObject
{
    Q_OBJECT

private:
    // This is the process-wide instance, so every test function shares it. Values set by one test
    // stay in memory for the next unless overwritten.
    XMLReadWriteControllerbase *store = XMLReadWriteControllerbase::Inst();

    // The ip of each saved pair is collected in table order, 0 meaning none. A QCOMPARE against it
    // therefore checks order as well as values.
    QList<quint32> storedAddresses() const
    {
        QList<quint32> addresses;
        for (const PairedInfoStruct &read : store->getConfiguredPairedInfoSaved())
            addresses << read.ip;
        return addresses;
    }

    // Gives the EDID, pairing and device-state data non-empty, non-default values, so writes of
    // those files have content and a read-back can tell them apart. The pair list must be
    // non-empty for a PAIRING write to succeed (see emptyListsOnWrite).
    void fillStore()
    {
        store->setEDIDInfo({{"edid-one", "DEL"}, {"edid-two", "XX"}});
        store->setConfiguredVYXKeysInfoList({pair(keyA, keyB)});
        store->setVyxDisplayState(1);
        store->setVyxCurrentConfigurationState(5);
        store->setConfigToolStatus(1);
    }

private Q_SLOTS:
    // Each Row sets out, for one file type in one starting state, what a read and what a write
    // must do. The three values are the return value, the file's state afterwards (After) and
    // whether a reboot is requested.
    void recoveryTable_data()
    {
        recoverytable::addColumns();
        struct Row {
            XML_FILE_TYPE type;
            const char *state;
            recoverytable::Outcome read;
            recoverytable::Outcome write;
        };
        using T = XMLFileType::XML_FILE_TYPE;
        // Across the rows, broken advanced-settings and failover-platform files are replaced by
        // their factory copies. Broken EDID, device-state and pair files are deleted. A missing
        // one of the latter three fails a read with no reboot, but a write creates it. An empty
        // device-state file is the exception: it fails a read, yet is left unchanged and nothing
        // reboots.
        const Row rows[] = {
            {T::ADVANCED_SETTINGS, "missing", {false, After::Factory, true}, {false, After::Factory, true}},
            {T::ADVANCED_SETTINGS, "empty", {false, After::Factory, true}, {false, After::Factory, true}},
            {T::ADVANCED_SETTINGS, "truncated", {false, After::Factory, true}, {false, After::Factory, true}},
            {T::ADVANCED_SETTINGS, "schema-invalid", {false, After::Factory, true}, {false, After::Factory, true}},
            {T::ADVANCED_SETTINGS, "valid", {true, After::Unchanged, false}, {true, After::Rewritten, false}},
            {T::FAILOVER_PLATFORMS, "missing", {false, After::Factory, true}, {false, After::Absent, false}},
            {T::FAILOVER_PLATFORMS, "empty", {false, After::Factory, true}, {false, After::Unchanged, false}},
            {T::FAILOVER_PLATFORMS, "truncated", {false, After::Factory, true}, {false, After::Unchanged, false}},
            {T::FAILOVER_PLATFORMS, "schema-invalid", {false, After::Factory, true}, {false, After::Unchanged, false}},
            {T::FAILOVER_PLATFORMS, "valid", {true, After::Unchanged, false}, {false, After::Unchanged, false}},
            {T::EDID_SETTINGS, "missing", {false, After::Absent, false}, {true, After::Rewritten, false}},
            {T::EDID_SETTINGS, "empty", {false, After::Deleted, true}, {false, After::Deleted, true}},
            {T::EDID_SETTINGS, "truncated", {false, After::Deleted, true}, {false, After::Deleted, true}},
            {T::EDID_SETTINGS, "schema-invalid", {false, After::Deleted, true}, {false, After::Deleted, true}},
            {T::EDID_SETTINGS, "valid", {true, After::Unchanged, false}, {true, After::Rewritten, false}},
            {T::DEVICE_STATE, "missing", {false, After::Absent, false}, {true, After::Rewritten, false}},
            {T::DEVICE_STATE, "empty", {false, After::Unchanged, false}, {true, After::Rewritten, false}},
            {T::DEVICE_STATE, "truncated", {false, After::Deleted, true}, {false, After::Deleted, true}},
            {T::DEVICE_STATE, "schema-invalid", {false, After::Deleted, true}, {false, After::Deleted, true}},
            {T::DEVICE_STATE, "valid", {true, After::Unchanged, false}, {true, After::Rewritten, false}},
            {T::PAIRING, "missing", {false, After::Absent, false}, {true, After::Rewritten, false}},
            {T::PAIRING, "empty", {false, After::Deleted, true}, {false, After::Deleted, true}},
            {T::PAIRING, "truncated", {false, After::Deleted, true}, {false, After::Deleted, true}},
            {T::PAIRING, "schema-invalid", {false, After::Deleted, true}, {false, After::Deleted, true}},
            {T::PAIRING, "valid", {true, After::Unchanged, false}, {true, After::Rewritten, false}},
        };
        // Both outcomes of a row go to addRows. recoveryTable then calls writeXML or readXML
        // according to the current case's write flag.
        for (const Row &row : rows)
            recoverytable::addRows(row.type, settingsfiles::fileName(row.type), row.state, row.read, row.write);
    }

    void recoveryTable()
    {
        const recoverytable::Case row = recoverytable::currentCase();
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        // Fills the store so write cases have something to put in the file.
        fillStore();
        // Values apart from the sample's: a row that read the sample leaves them in the store, and
        // writing them back could give the sample's very bytes when the attributes come out in
        // the same order (their order follows the process's hash seed).
        store->setAdvanceSetting(0, 240);
        store->setAppPath(QStringLiteral("/opt/other"));
        const settingssamples::Sample sample = settingssamples::of(row.type);
        // Puts the file into the row's starting state and returns its bytes, so verifyAfter can
        // tell Unchanged from Rewritten.
        const QByteArray original = recoverytable::prepare(dir, row, sample.valid, sample.invalid);

        // Records from earlier steps are dropped, so verifyReboot sees only this call's request.
        CommandRecord::clear();
        QCOMPARE(row.write ? store->writeXML(row.type) : store->readXML(row.type), row.outcome.result);
        // Checks the file against the row's After, using the original bytes, the factory copy and
        // the schema for the comparisons.
        recoverytable::verifyAfter(dir, row, original, settingsfiles::schemaPath(dir.path(), row.type));
        recoverytable::verifyReboot(row.outcome.reboot);
    }

    // Unlike the "missing" ADVANCED_SETTINGS row, the factory copy is gone too. The read fails, no
    // live file appears and no reboot is requested.
    void noRebootWhenNothingCouldBeRestored()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        dir.remove(QStringLiteral("config/Advanced.settings.xml"));
        CommandRecord::clear();
        QVERIFY(!store->readXML(XMLFileType::ADVANCED_SETTINGS));
        QVERIFY(!dir.exists(QStringLiteral("Advanced.settings.xml")));
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
    }

    // Nothing valid can be read nor restored: the watchdog stays on with the factory
    // values, said at critical level, and nothing is rebooted for it.
    void unreadableAdvancedSettingsKeepTheWatchdogOn_data()
    {
        // state chooses how the test breaks the file. reason is the text expected inside the
        // critical log line.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        QTest::newRow("file is a directory") << "directory"
                                             << "file missing or invalid";
        QTest::newRow("schema missing") << "no schema"
                                        << "schema missing";
        QTest::newRow("invalid, no factory copy") << "no factory copy"
                                                  << "file missing or invalid";
        // Valid for the schema, but no time-out a watchdog can be programmed with: "0" and a
        // word would arm the shortest one, 1 s.
        for (const char *timeout : {"0", "abc", "-300", "65536"})
            QTest::addRow("time-out \"%s\"", timeout)
                << QStringLiteral("time-out %1").arg(timeout) << "time-out out of range";
    }

    // For every state, the expected values are the same factory pair: watchdog 1 and time-out 300.
    void unreadableAdvancedSettingsKeepTheWatchdogOn()
    {
        QFETCH(QString, state);
        QFETCH(QString, reason);
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        const QString file = QStringLiteral("Advanced.settings.xml");
        QByteArray content = settingssamples::of(XMLFileType::ADVANCED_SETTINGS).valid;
        // A directory sits where the file should be, so it can be neither read nor replaced.
        if (state == QLatin1String("directory")) {
            QVERIFY(QDir().mkdir(dir.filePath(file)));
        } else if (state.startsWith(QLatin1String("time-out "))) {
            // mid(9) drops the nine characters of "time-out ", leaving the raw value, e.g.
            // "65536".
            content = advancedSettings(state.mid(9));
            dir.write(file, content);
        } else if (state == QLatin1String("no schema")) {
            // Only the schema copy under config goes; a valid sample is written, so the schema's
            // absence alone makes the read fail.
            dir.remove(QStringLiteral("config/advanced-settings-schema-definition.xsd"));
            dir.write(file, content);
        } else {
            // The factory copy is removed and an invalid sample written, so there is nothing to
            // restore from.
            dir.remove(QStringLiteral("config/Advanced.settings.xml"));
            content = settingssamples::of(XMLFileType::ADVANCED_SETTINGS).invalid;
            dir.write(file, content);
        }
        // Watchdog off with time-out 0, unlike the factory 1 and 300. The comparisons after the
        // read then prove the factory values were put back.
        store->setAdvanceSetting(0, 0);

        // Two rounds stand for two starts: the second read meets whatever the first left on disk.
        for (int start = 0; start < 2; ++start) {
            MessageCapture log;
            CommandRecord::clear();
            // The store must also log the failure exactly once at critical level, with the reason
            // from the data row.
            QVERIFY(!store->readXML(XMLFileType::ADVANCED_SETTINGS));
            const dataB::AdvancedSettingValues values = store->getAdvanceSettingCopy();
            QCOMPARE(values.enableWdt, 1);
            QCOMPARE(values.timeout, 300);
            QCOMPARE(log.messages(QtCriticalMsg),
                     QStringList(QStringLiteral("Advanced settings unreadable (%1): the factory values stand, "
                                                "WdtEnabled 1 timeoutvalue 300")
                                     .arg(reason)));
            // A user's file is never replaced for a schema that is not there, start after start.
            if (state == QLatin1String("directory"))
                QVERIFY(QFileInfo(dir.filePath(file)).isDir());
            else
                QCOMPARE(dir.read(file), content);
            QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
        }
    }

    // 1 and 65535 are the values just inside those the data rows above reject (0 and 65536). Both
    // are taken, the file's watchdog-off kept, and nothing logged at critical level.
    void timeOutsAtTheLimitsAreTaken()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        for (int timeout : {1, 65535}) {
            dir.write(QStringLiteral("Advanced.settings.xml"), advancedSettings(QString::number(timeout)));
            MessageCapture log;
            QVERIFY(store->readXML(XMLFileType::ADVANCED_SETTINGS));
            QCOMPARE(store->getAdvanceSettingCopy().timeout, timeout);
            QCOMPARE(store->getAdvanceSettingCopy().enableWdt, 0);
            QCOMPARE(log.messages(QtCriticalMsg), QStringList());
        }
    }

    // Every writable file is written from known values, checked against its schema, then read back
    // into a cleared store.
    void writersValidateAndReadBack()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        // The factory copy becomes the live file, so the first read succeeds and loads alwaysShow
        // from it.
        dir.write(QStringLiteral("Advanced.settings.xml"), dir.read(QStringLiteral("config/Advanced.settings.xml")));
        QVERIFY(store->readXML(XMLFileType::ADVANCED_SETTINGS));
        store->setAdvanceSetting(0, 45);
        // Quotes and <&> must come back as they went in. The \x01 control character comes back
        // dropped (see the comparison below).
        store->setAppPath(QStringLiteral("/opt/vesk \"app\" <&>\x01"));
        store->setPlayerFailOverValue(1);
        store->setPltDependencySetting(1);
        store->setDrvDependencySetting(1);
        store->setPlayerFailoverSetting(1);
        store->setHardwareLEDSupportSetting(1);
        store->setServerMonitorCapable(0);
        store->setAdvancedSettingCapable(1);
        store->setAlwaysWdtCapable(0);
        fillStore();

        // Each type is written and then validated straight away, so a failure names the file in
        // its message.
        for (XML_FILE_TYPE type : {XMLFileType::ADVANCED_SETTINGS, XMLFileType::PLATFORM_CAPABILITY,
                                   XMLFileType::EDID_SETTINGS, XMLFileType::DEVICE_STATE, XMLFileType::PAIRING}) {
            QVERIFY2(store->writeXML(type), qPrintable(settingsfiles::fileName(type)));
            QVERIFY2(validates(dir, type), qPrintable(settingsfiles::fileName(type)));
        }
        // Unlike the other files, the advanced-settings file is written without an XML
        // declaration.
        QVERIFY(!dir.read(QStringLiteral("Advanced.settings.xml")).startsWith("<?xml"));

        // Clobber memory, then read everything back.
        store->setAdvanceSetting(9, 9);
        store->setAppPath(QString());
        store->setPlayerFailOverValue(0);
        store->setVyxDisplayState(0);
        store->setVyxCurrentConfigurationState(0);
        store->setConfigToolStatus(0);
        store->setConfiguredVYXKeysInfoList({});
        store->setPltDependencySetting(0);
        store->setDrvDependencySetting(0);
        store->setHardwareLEDSupportSetting(0);
        store->setAdvancedSettingCapable(0);
        // Every file is read back; each must succeed for the comparisons below to mean anything.
        for (XML_FILE_TYPE type : {XMLFileType::ADVANCED_SETTINGS, XMLFileType::PLATFORM_CAPABILITY,
                                   XMLFileType::EDID_SETTINGS, XMLFileType::DEVICE_STATE, XMLFileType::PAIRING})
            QVERIFY2(store->readXML(type), qPrintable(settingsfiles::fileName(type)));

        const dataB::AdvancedSettingValues advanced = store->getAdvanceSettingCopy();
        QCOMPARE(advanced.alwaysShow, 1); // from the factory copy; only reading changes it
        QCOMPARE(advanced.enableWdt, 0);
        QCOMPARE(advanced.timeout, 45);
        QCOMPARE(store->getAppPath(), QStringLiteral("/opt/vesk \"app\" <&>"));
        QCOMPARE(store->getPlayerFailOverValue(), 1);
        QCOMPARE(store->getPltDependencySetting(), 1);
        QCOMPARE(store->getDrvDependencySetting(), 1);
        QCOMPARE(store->getHardwareLEDSupportSetting(), 1);
        QCOMPARE(store->getAdvancedSettingCapable(), 1);
        QCOMPARE(store->getEdidMap(), (QList<st_edidDetail>{{"edid-one", "DEL"}, {"edid-two", "XX"}}));
        QCOMPARE(store->getVyxCurrentDisplayState(), 1);
        QCOMPARE(store->getVyxCurrentConfigurationState(), 5);
        QCOMPARE(store->getConfigToolStatus(), 1);
        const QList<PairedInfoStruct> pairs = store->getConfiguredPairedInfoSaved();
        QCOMPARE(pairs.size(), 1);
        QCOMPARE(pairs.first().selfKey(), keyA);
        QCOMPARE(pairs.first().pairedKey(), keyB);
        // The pair was stored without an address, so it reads back as 0; status reads 0 as well.
        QCOMPARE(pairs.first().ip, 0u);
        QCOMPARE(pairs.first().status, 0);
    }

    // Only Advanced.settings.xml has a second writer (the desktop user's application);
    // every other file is the root service's alone and no other user may change it.
    void filesAreWrittenWithTheirWritersModes()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        dir.write(QStringLiteral("Advanced.settings.xml"), dir.read(QStringLiteral("config/Advanced.settings.xml")));
        fillStore();
        // With umask 0, the modes seen afterwards are exactly the ones the store sets, with no
        // bits masked off by the process. The old umask comes back after the last file is made.
        const mode_t umaskBefore = ::umask(0);
        // The read's result seeds the flag, so a failed read fails the test as a failed write
        // would.
        bool written = store->readXML(XMLFileType::ADVANCED_SETTINGS);
        for (XML_FILE_TYPE type : {XMLFileType::ADVANCED_SETTINGS, XMLFileType::PLATFORM_CAPABILITY,
                                   XMLFileType::EDID_SETTINGS, XMLFileType::DEVICE_STATE, XMLFileType::PAIRING})
            written = store->writeXML(type) && written;
        // The failover list has no writer; this read makes its file within the umask-0 window so
        // its mode can be checked too.
        store->readXML(XMLFileType::FAILOVER_PLATFORMS); // missing: restored from its factory copy
        ::umask(umaskBefore);
        QVERIFY(written);

        // Keeps the permission bits together with setuid, setgid and sticky. A failed stat gives
        // mode_t(-1), which matches no expected mode.
        const auto modeOf = [&dir](XML_FILE_TYPE type) {
            struct stat info;
            const QByteArray path = QFile::encodeName(dir.filePath(settingsfiles::fileName(type)));
            return ::stat(path.constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
        };
        // Group-writable 0664 for the shared file; 0644 for each file only the service writes.
        QCOMPARE(modeOf(XMLFileType::ADVANCED_SETTINGS), mode_t(0664));
        for (XML_FILE_TYPE type : {XMLFileType::PLATFORM_CAPABILITY, XMLFileType::EDID_SETTINGS,
                                   XMLFileType::DEVICE_STATE, XMLFileType::PAIRING, XMLFileType::FAILOVER_PLATFORMS})
            QVERIFY2(modeOf(type) == mode_t(0644), qPrintable(settingsfiles::fileName(type)));

        // A file of the service's that its owner alone could write, but others could read
        // less than its mode says, gets its mode at the next read.
        QCOMPARE(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("PairedInfoDetails.xml"))).constData(), 0600),
                 0);
        // The read succeeds and puts the 0600 file back to 0644.
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        QCOMPARE(modeOf(XMLFileType::PAIRING), mode_t(0644));
    }

    // Rewritten by root, the shared file keeps the group it has, so the desktop users of
    // that group may still write it.
    void rewriteKeepsTheGroupOfTheFile()
    {
        // Handing a file to another owner or group needs root.
        if (::geteuid() != 0)
            QSKIP("only root gives a file to another group");
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        dir.write(QStringLiteral("Advanced.settings.xml"), dir.read(QStringLiteral("config/Advanced.settings.xml")));
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("Advanced.settings.xml")));
        // Owner root, group 65534, group-writable: the rewrite must keep all three.
        QCOMPARE(::chown(path.constData(), 0, 65534), 0);
        QCOMPARE(::chmod(path.constData(), 0664), 0);
        // Read, change the time-out and write, so the file is really replaced, not left untouched.
        QVERIFY(store->readXML(XMLFileType::ADVANCED_SETTINGS));
        store->setAdvanceSetting(1, 240);
        QVERIFY(store->writeXML(XMLFileType::ADVANCED_SETTINGS));
        struct stat info;
        QCOMPARE(::stat(path.constData(), &info), 0);
        QCOMPARE(info.st_gid, gid_t(65534));
        QCOMPARE(info.st_uid, uid_t(0));
        QCOMPARE(info.st_mode & 07777, mode_t(0664));
        QVERIFY(dir.read(QStringLiteral("Advanced.settings.xml")).contains("TimeOutValue=\"240\""));
    }

    // A file another account may write (left open to all by an older release, or another
    // user's) is not acted on: a watchdog switched off there stays on, garbage there is
    // neither restored nor rebooted for, a planted pairing is not taken, and nothing is
    // written over it; one line names it.
    void filesOthersMayWriteAreNotActedOn_data()
    {
        otherswritable::addRows({{"advanced settings", XMLFileType::ADVANCED_SETTINGS},
                                 {"failover platforms", XMLFileType::FAILOVER_PLATFORMS},
                                 {"pairing", XMLFileType::PAIRING},
                                 {"device state", XMLFileType::DEVICE_STATE}});
    }

    // Each row gives a file type, a way of opening the file to others and whether its content is
    // garbage. otherswritable decides whether this machine can set that up.
    void filesOthersMayWriteAreNotActedOn()
    {
        const auto [fileType, isTemplate, opening, garbage] = otherswritable::fetchRow();
        Q_UNUSED(isTemplate) // the service has no templates
        if (!otherswritable::possible(opening))
            QSKIP("only root gives a file to another owner");
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        const QString name = settingsfiles::fileName(fileType);
        // Garbage rows get "garbage". The advanced file gets a valid one with the watchdog off and
        // time-out 120, so taking it would show as enableWdt 0. Other types get their valid
        // sample.
        const QByteArray content = garbage ? QByteArray("garbage")
                                   : fileType == XMLFileType::ADVANCED_SETTINGS
                                       ? advancedSettings(QStringLiteral("120"))
                                       : settingssamples::of(fileType).valid;
        dir.write(name, content);
        QVERIFY(otherswritable::apply(dir.filePath(name), opening));
        // Empty pair list and watchdog off with time-out 0 in memory. After the refused read, the
        // store must hold the factory 1 and 300, and no pairs.
        store->setConfiguredVYXKeysInfoList({});
        store->setAdvanceSetting(0, 0);

        MessageCapture log;
        CommandRecord::clear();
        // The read fails even for valid content, since who may write the file decides, not what it
        // holds.
        QVERIFY(!store->readXML(fileType));
        if (fileType == XMLFileType::ADVANCED_SETTINGS) {
            QCOMPARE(store->getAdvanceSettingCopy().enableWdt, 1);
            QCOMPARE(store->getAdvanceSettingCopy().timeout, 300);
        }
        QVERIFY(store->getConfiguredPairedInfoSaved().isEmpty());
        fillStore();
        // The failover list is skipped here because its writeXML fails in any case (see
        // dependencyFileIsWrittenWithoutChecks).
        if (fileType != XMLFileType::FAILOVER_PLATFORMS)
            QVERIFY(!store->writeXML(fileType));
        // The refused file's bytes must be untouched by both the read and the write.
        QCOMPARE(dir.read(name), content);
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
        const QString refusal = otherswritable::refusalLine(dir.filePath(name), opening);
        QVERIFY2(log.messages(QtWarningMsg).contains(refusal), qPrintable(log.messages(QtWarningMsg).join('\n')));
    }

    // A settings file that names a DTD is a crafted one: invalid, so the usual recovery
    // puts the factory copy back, with one reboot request however many files it takes.
    void documentTypeDeclarationMakesTheFileInvalid()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        // The entity would set ApplicationPath. The declaration alone must make the file invalid,
        // so the usual restore applies.
        dir.write(QStringLiteral("Advanced.settings.xml"),
                  "<!DOCTYPE AdvancedSetting [<!ENTITY path \"/opt/evil\">]>"
                  "<AdvancedSetting AlwaysShow=\"1\" ApplicationPath=\"&path;\"/>");
        // A second broken file, restored in the same test, shows that two restores still give only
        // one reboot request.
        dir.write(QStringLiteral("VyxPlayerFailover.xml"), "garbage");
        CommandRecord::clear();
        QVERIFY(!store->readXML(XMLFileType::ADVANCED_SETTINGS));
        QVERIFY(!store->readXML(XMLFileType::FAILOVER_PLATFORMS));
        QCOMPARE(dir.read(QStringLiteral("Advanced.settings.xml")),
                 dir.read(QStringLiteral("config/Advanced.settings.xml")));
        QCOMPARE(dir.read(QStringLiteral("VyxPlayerFailover.xml")),
                 dir.read(QStringLiteral("config/VyxPlayerFailover.xml")));
        // The recorder runs detached, so the line is waited for rather than read at once.
        QVERIFY(CommandRecord::waitFor(rebootLine));
        QTest::qWait(300); // the fake runs detached: give a second request time to show
        QCOMPARE(CommandRecord::lines().count(rebootLine), 1);
    }

    // Writing the capability file ignores the garbage there, produces a schema-valid file and
    // requests no reboot. Writing the failover list is refused and creates nothing.
    void dependencyFileIsWrittenWithoutChecks()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        dir.write(QStringLiteral("Dependency.settings.xml"), "garbage");
        CommandRecord::clear();
        QVERIFY(store->writeXML(XMLFileType::PLATFORM_CAPABILITY));
        QVERIFY(validates(dir, XMLFileType::PLATFORM_CAPABILITY));
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
        QVERIFY(!store->writeXML(XMLFileType::FAILOVER_PLATFORMS));
        QVERIFY(!dir.exists(QStringLiteral("VyxPlayerFailover.xml")));
    }

    // Each player of the pair table is stored with its address where it has one: the table in
    // the form the release before the address file validates (an attribute its schema does
    // not know makes it delete the table and reboot), the addresses in a file of their own
    // that names each pair. Both read back the same. An address that is no IPv4 address
    // reads as none.
    void pairTableKeepsThePlayersAddressesBesideIt()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        PairedInfoStruct addressed = pair(keyA, keyB);
        // The first pair gets an address; the second, built without one, stays 0.
        addressed.ip = 0x0A2B150B; // 10.43.21.11
        store->setConfiguredVYXKeysInfoList({addressed, pair(keyB, keyA)});
        QVERIFY(store->writeXML(XMLFileType::PAIRING));
        QVERIFY(validates(dir, XMLFileType::PAIRING));
        // The table itself must still pass the older schema; the address lives only in the address
        // file.
        QVERIFY(readableByThePreviousRelease(dir));
        QVERIFY(addressFileValidates(dir));
        // The address is written as dotted IPv4 text.
        QVERIFY(dir.read(addressFile).contains("SelfVyxIp=\"10.43.21.11\""));
        store->setConfiguredVYXKeysInfoList({});
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        QCOMPARE(storedAddresses(), (QList<quint32>{0x0A2B150B, 0}));

        // An entry applies only to the pair it names.
        store->setConfiguredVYXKeysInfoList({pair(keyB, keyA)});
        // A table with no addresses leaves no address file behind.
        QVERIFY(store->writeXML(XMLFileType::PAIRING));
        QVERIFY(!dir.exists(addressFile));
        // The address file now names only the pair (keyA, keyA). The table written next by hand
        // holds (keyA, keyB), so the entry does not apply and the address reads as 0.
        PairedInfoStruct otherPair = pair(keyA, keyA);
        otherPair.ip = 0x0A2B150C;
        store->setConfiguredVYXKeysInfoList({otherPair});
        QVERIFY(store->writeXML(XMLFileType::PAIRING));
        dir.write(QStringLiteral("PairedInfoDetails.xml"),
                  "<ConfiguredVYXKeysDetails><PairedVYXsDetailTag SelfVyxKey=\"" + keyA + "\" PairedVYXKey=\"" + keyB
                      + "\"/></ConfiguredVYXKeysDetails>");
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        QCOMPARE(storedAddresses(), QList<quint32>{0});

        // A host name, an IPv6 address, an octet over 255 and empty text all still read
        // successfully, with ip 0.
        for (const QByteArray &notAnAddress :
             {QByteArray("vesk-p1"), QByteArray("fe80::1"), QByteArray("10.43.21.300"), QByteArray("")}) {
            dir.write(QStringLiteral("PairedInfoDetails.xml"),
                      "<ConfiguredVYXKeysDetails><PairedVYXsDetailTag SelfVyxKey=\"" + keyA + "\" PairedVYXKey=\""
                          + keyB + "\" SelfVyxIp=\"" + notAnAddress + "\"/></ConfiguredVYXKeysDetails>");
            QVERIFY(store->readXML(XMLFileType::PAIRING));
            QCOMPARE(store->getConfiguredPairedInfoSaved().first().ip, 0u);
        }
    }

    // A table that holds its addresses (as this release stored it before the address file) is
    // read with them, once: they move to the address file and the table goes back to the
    // form every release reads, without a reboot.
    void addressesInThePairTableMoveToTheAddressFile()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        MessageCapture log;
        CommandRecord::clear();
        dir.write(QStringLiteral("PairedInfoDetails.xml"),
                  "<ConfiguredVYXKeysDetails>\n <PairedVYXsDetailTag SelfVyxKey=\"" + keyA + "\" PairedVYXKey=\"" + keyB
                      + "\" SelfVyxIp=\"10.43.21.11\"/>\n <PairedVYXsDetailTag SelfVyxKey=\"" + keyB
                      + "\" PairedVYXKey=\"" + keyA + "\"/>\n</ConfiguredVYXKeysDetails>\n");
        // Before the read, the table's SelfVyxIp makes the older schema reject it.
        QVERIFY(!readableByThePreviousRelease(dir));
        // The first read takes the addresses from the table, writes them to the address file and
        // rewrites the table in the older form.
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        QCOMPARE(storedAddresses(), (QList<quint32>{0x0A2B150B, 0}));
        QVERIFY(readableByThePreviousRelease(dir));
        QVERIFY(addressFileValidates(dir));
        QVERIFY(
            log.contains(QStringLiteral("Pair addresses moved from PairedInfoDetails.xml to PairedInfoAddresses.xml")));

        // These bytes are kept so the second read can be shown to leave the table as it is.
        const QByteArray moved = dir.read(QStringLiteral("PairedInfoDetails.xml"));
        log.clear();
        // The second read gets the same addresses, now from the address file, without moving
        // anything or logging the move again.
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        QCOMPARE(storedAddresses(), (QList<quint32>{0x0A2B150B, 0}));
        QCOMPARE(dir.read(QStringLiteral("PairedInfoDetails.xml")), moved);
        QVERIFY(!log.contains(
            QStringLiteral("Pair addresses moved from PairedInfoDetails.xml to PairedInfoAddresses.xml")));
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
    }

    // A broken address file costs the addresses, nothing else: it is deleted, the pair table
    // stands and nothing reboots. Deleting the pair table deletes its addresses too.
    void brokenAddressFileIsDeletedAlone()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        CommandRecord::clear();
        PairedInfoStruct addressed = pair(keyA, keyB);
        addressed.ip = 0x0A2B150B;
        store->setConfiguredVYXKeysInfoList({addressed});
        QVERIFY(store->writeXML(XMLFileType::PAIRING));
        // The address entry names only a key: no pair and no address. Reading must drop the
        // address file, keep the table and give address 0.
        dir.write(addressFile, "<ConfiguredVYXAddresses><PairedVYXsDetailTag SelfVyxKey=\"" + keyA
                                   + "\"/></ConfiguredVYXAddresses>");
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        QCOMPARE(storedAddresses(), QList<quint32>{0});
        QVERIFY(!dir.exists(addressFile));
        QVERIFY(dir.exists(QStringLiteral("PairedInfoDetails.xml")));
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));

        store->setConfiguredVYXKeysInfoList({addressed});
        QVERIFY(store->writeXML(XMLFileType::PAIRING));
        QVERIFY(dir.exists(addressFile));
        // Deleting the pair table removes the address file with it.
        QVERIFY(store->DeleteXml(XMLFileType::PAIRING));
        QVERIFY(!dir.exists(addressFile));
        QVERIFY(!dir.exists(QStringLiteral("PairedInfoDetails.xml")));
    }

    // A pair table stored without addresses (as release 4.0.0.6 left it): a learnt address goes
    // to the address file as a configuration run's does, the table keeps its form and is read
    // back with it after a restart; a stored address is never replaced, and without a pair table
    // on disk (a configuration run under way) nothing is learnt.
    void learntAddressIsStoredAsAConfigurationRunStoresIt()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        // The table has no addresses, like one written before the address file existed.
        const QByteArray table = "<ConfiguredVYXKeysDetails><PairedVYXsDetailTag SelfVyxKey=\"" + keyA
                                 + "\" PairedVYXKey=\"" + keyB + "\"/><PairedVYXsDetailTag SelfVyxKey=\"" + keyB
                                 + "\" PairedVYXKey=\"" + keyA + "\"/></ConfiguredVYXKeysDetails>\n";
        dir.write(QStringLiteral("PairedInfoDetails.xml"), table);
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        QCOMPARE(storedAddresses(), (QList<quint32>{0, 0}));

        // The learnt address goes to the address file alone. The table's bytes stay as they were,
        // and the file gains exactly one entry.
        QVERIFY(store->learnPairAddress(keyB, 0x0A2B150C)); // 10.43.21.12
        QCOMPARE(storedAddresses(), (QList<quint32>{0, 0x0A2B150C}));
        QCOMPARE(dir.read(QStringLiteral("PairedInfoDetails.xml")), table);
        QVERIFY(addressFileValidates(dir));
        QVERIFY(dir.read(addressFile).contains("SelfVyxIp=\"10.43.21.12\""));
        QCOMPARE(dir.read(addressFile).count("<PairedVYXsDetailTag"), 1);

        // A stored address stays; a player outside the table gets none.
        QVERIFY(!store->learnPairAddress(keyB, 0x0A2B15C8));
        // This key is in no pair of the table, so nothing is learnt.
        QVERIFY(!store->learnPairAddress("00112233445566778899aabbccddeeff", 0x0A2B15C8));
        // Clearing memory and reading again stands in for a restart; the learnt address must come
        // back from disk.
        store->setConfiguredVYXKeysInfoList({});
        QVERIFY(store->readXML(XMLFileType::PAIRING)); // the next start
        QCOMPARE(storedAddresses(), (QList<quint32>{0, 0x0A2B150C}));

        // An address the file cannot take is not learnt either.
        const QString addressPath = dir.path() + QLatin1Char('/') + addressFile;
        QVERIFY(QFile::rename(addressPath, addressPath + QStringLiteral(".kept")));
        QVERIFY(QDir().mkdir(addressPath));
        QVERIFY(!store->learnPairAddress(keyA, 0x0A2B150B));
        QCOMPARE(storedAddresses(), (QList<quint32>{0, 0x0A2B150C}));
        QVERIFY(QDir().rmdir(addressPath) && QFile::rename(addressPath + QStringLiteral(".kept"), addressPath));

        // A configuration run stores its own addresses over it.
        PairedInfoStruct configured = pair(keyB, keyA);
        configured.ip = 0x0A2B150D;
        store->setConfiguredVYXKeysInfoList({pair(keyA, keyB), configured});
        QVERIFY(store->writeXML(XMLFileType::PAIRING));
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        QCOMPARE(storedAddresses(), (QList<quint32>{0, 0x0A2B150D}));

        // With the table gone, learning fails and no address file is made.
        QVERIFY(store->DeleteXml(XMLFileType::PAIRING));
        QVERIFY(!store->learnPairAddress(keyA, 0x0A2B150B));
        QVERIFY(!dir.exists(addressFile));
    }

    void emptyListsOnWrite()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        fillStore();
        QVERIFY(store->writeXML(XMLFileType::PAIRING));
        store->setConfiguredVYXKeysInfoList({});
        // An empty pair list fails the write and leaves no pair file.
        QVERIFY(!store->writeXML(XMLFileType::PAIRING));
        QVERIFY(!dir.exists(QStringLiteral("PairedInfoDetails.xml")));

        store->setEDIDInfo({});
        // An empty EDID list also reports false. Even so, a schema-valid file with an empty
        // EDIDInfo root is left on disk.
        QVERIFY(!store->writeXML(XMLFileType::EDID_SETTINGS));
        QDomDocument document;
        QVERIFY(document.setContent(dir.read(QStringLiteral("EDID.settings.xml"))));
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("EDIDInfo"));
        QVERIFY(!document.documentElement().hasChildNodes());
        QVERIFY(validates(dir, XMLFileType::EDID_SETTINGS));
    }

    void readerEdgeCases()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());

        // Keys longer than 32 characters are cut; the walk stops at the first other element.
        dir.write(QStringLiteral("PairedInfoDetails.xml"),
                  "<ConfiguredVYXKeysDetails><PairedVYXsDetailTag SelfVyxKey=\"" + keyA
                      + "EXTRA\" PairedVYXKey=\"short\"/>"
                        "<PairedVYXsDetailTag SelfVyxKey=\""
                      + keyB + "\" PairedVYXKey=\"" + keyA
                      + "\"/>"
                        "</ConfiguredVYXKeysDetails>");
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        const QList<PairedInfoStruct> pairs = store->getConfiguredPairedInfoSaved();
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(pairs.at(0).selfKey(), keyA);
        QCOMPARE(pairs.at(0).pairedKey(), QByteArray("short"));
        // After "short", bytes 5 through 32 of the paired key buffer are all zero.
        QCOMPARE(QByteArray(pairs.at(0).PairedVYXKey + 5, 28), QByteArray(28, '\0'));

        // The EDID reader takes consecutive Detail elements only.
        dir.write(QStringLiteral("EDID.settings.xml"),
                  "<EDIDInfo><Detail EDID=\"a\" manufacture_name=\"X1\"/><Detail EDID=\"b\"/></EDIDInfo>");
        QVERIFY(store->readXML(XMLFileType::EDID_SETTINGS));
        QCOMPARE(store->getEdidMap(), (QList<st_edidDetail>{{"a", "X1"}, {"b", ""}}));

        // Every child of the failover list counts, whatever its name.
        dir.write(QStringLiteral("VyxPlayerFailover.xml"),
                  "<MavoPlayerFailoverCapability><A>ZUMIK</A><B>QOFEX</B><C>zumik</C></MavoPlayerFailoverCapability>");
        QVERIFY(store->readXML(XMLFileType::FAILOVER_PLATFORMS));
        QCOMPARE(store->getPlayerFailoverCapableList(),
                 (QStringList{QStringLiteral("ZUMIK"), QStringLiteral("QOFEX"), QStringLiteral("zumik")}));

        // Numbers that are not numbers read as 0.
        dir.write(QStringLiteral("Advanced.settings.xml"),
                  "<AdvancedSetting AlwaysShow=\"abc\" EnableWDT=\"\" TimeOutValue=\"30\"/>");
        QVERIFY(store->readXML(XMLFileType::ADVANCED_SETTINGS));
        const dataB::AdvancedSettingValues advanced = store->getAdvanceSettingCopy();
        QCOMPARE(advanced.alwaysShow, 0);
        QCOMPARE(advanced.enableWdt, 0);
        QCOMPARE(advanced.timeout, 30);
        QCOMPARE(store->getPlayerFailOverValue(), 0);

        // The capability file is read without checks.
        dir.write(QStringLiteral("Dependency.settings.xml"), "<PltDependencySetting PlatformCapable=\"1\" Foo=\"x\"/>");
        QVERIFY(store->readXML(XMLFileType::PLATFORM_CAPABILITY));
        QCOMPARE(store->getPltDependencySetting(), 1);
    }

    void advanceSettingPointerIsTheStoresOwn()
    {
        // Index 1 holds the watchdog flag and index 2 the time-out. Later setter calls show
        // through this pointer without fetching it again.
        int *values = store->getAdvanceSetting();
        store->setAdvanceSetting(1, 77);
        QCOMPARE(values[1], 1);
        QCOMPARE(values[2], 77);
        store->setWatchdogEnabled(0);
        QCOMPARE(values[1], 0);
        QCOMPARE(store->getAdvanceSettingCopy().timeout, 77);
    }

    void concurrentWritersNeverExposeHalfAFile()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        fillStore();
        QVERIFY(store->writeXML(XMLFileType::DEVICE_STATE));

        // Another process reading the file while the store rewrites it.
        ConcurrentReader reader({dir.filePath(QStringLiteral("VyxState.settings.xml"))});
        // Two threads rewrite two different files 300 times each, so the store's writes to
        // separate files interleave.
        QThread *stateWriter = QThread::create([&] {
            for (int i = 0; i < 300; ++i) {
                store->setVyxCurrentConfigurationState(i % 11);
                store->writeXML(XMLFileType::DEVICE_STATE);
            }
        });
        QThread *pairWriter = QThread::create([&] {
            for (int i = 0; i < 300; ++i) {
                store->setConfiguredVYXKeysInfoList({pair(i % 2 ? keyA : keyB, keyA)});
                store->writeXML(XMLFileType::PAIRING);
            }
        });
        stateWriter->start();
        pairWriter->start();
        // Both threads get up to 60 s each; the reader stops only after both have finished.
        QVERIFY(stateWriter->wait(60000));
        QVERIFY(pairWriter->wait(60000));
        QVERIFY(reader.stop());
        delete stateWriter;
        delete pairWriter;

        // At least one read must have happened, or "no bad reads" would prove nothing.
        QVERIFY(reader.reads() > 0);
        QCOMPARE(reader.badReads(), 0);
        QVERIFY(validates(dir, XMLFileType::DEVICE_STATE));
        QVERIFY(validates(dir, XMLFileType::PAIRING));
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        QCOMPARE(store->getConfiguredPairedInfoSaved().first().selfKey(), keyA); // the last write (i = 299)
    }
};

// QTest runs the slots in declaration order, with no GUI, all against the same store instance.
QTEST_GUILESS_MAIN(TestServiceSettingsStore)
#include "tst_xmlreadwritecontrollerbase.moc"
