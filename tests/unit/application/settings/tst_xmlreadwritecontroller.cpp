// The monitoring application's settings store against real files and the installed schemas.

#include "commandrecord.h"
#include "concurrentreader.h"
#include "messagecapture.h"
#include "otherswritable.h"
#include "programdirectory.h"
#include "recoverytable.h"
#include "settings/schemavalidator.h"
#include "settings/xmlreadwritecontroller.h"
#include "settingssamples.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDomDocument>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using appMonitor::WDTApplicationData;
using data::XMLReadWriteController;
using settingssamples::keyA;

namespace {

// The command the store records when it asks for a reboot. Tests count how often it appears in
// CommandRecord.
const QString rebootLine = QStringLiteral("shutdown -r +1");

// Whether a recovery row concerns a type's entry file or its template.
enum class Part { Data, Template };

// Factory copies sit under config/ in the program directory, and restored files are compared with
// them byte for byte.
QString config(const QString &name)
{
    return QStringLiteral("config/") + name;
}

// The file a row names: the data file for Part::Data, the type's template otherwise.
QString partName(XML_FILE_TYPE type, Part part)
{
    return part == Part::Data ? settingsfiles::fileName(type) : settingsfiles::templateName(type);
}

// Templates that differ from the factory ones, so a restore can be told from no change.
settingssamples::Sample templateSample(XML_FILE_TYPE type)
{
    // Only applications get the applications templates; every other type gets the server-entry
    // ones. Only the two list types have template rows, so only MONITORED_SERVERS reaches the
    // second branch. In each pair the second sample, with an element the first lacks, serves as
    // the schema-invalid one.
    if (type == XMLFileType::MONITORED_APPLICATIONS)
        return {"<WdtApplication>\n <Name>placeholder</Name>\n <Path>placeholder</Path>\n <State>RUNNING</State>\n"
                " <TimeOutValue>0</TimeOutValue>\n</WdtApplication>\n",
                "<WdtApplication>\n <Colour>red</Colour>\n</WdtApplication>\n"};
    return {"<ServerMonitorElement>\n <ServerName>placeholder</ServerName>\n <ServerKey>0</ServerKey>\n"
            "</ServerMonitorElement>\n",
            "<ServerMonitorElement>\n <Port>80</Port>\n</ServerMonitorElement>\n"};
}

// The reboot requests run detached; once they all ended, exactly `expected` of them were recorded.
bool rebootsSettleAt(int expected)
{
    // settle waits for the detached requests first, since counting earlier could miss one still
    // running. The count must match exactly, so two reboots where one is expected fail as well.
    return CommandRecord::settle() && CommandRecord::lines().count(rebootLine) == expected;
}

bool validates(const QByteArray &bytes, const QString &schemaPath)
{
    // Any result other than Valid counts as not valid.
    return schemavalidator::validate(bytes, schemaPath) == schemavalidator::Result::Valid;
}

bool dataFileValidates(const ProgramDirectory &dir, XML_FILE_TYPE type)
{
    // Checks the data file on disk against the schema the program directory holds for that type.
    return validates(dir.read(settingsfiles::fileName(type)), settingsfiles::schemaPath(dir.path(), type));
}

// The files of an installed player that are the application's own: both entry files and their templates.
void installOwnFiles(const ProgramDirectory &dir)
{
    // Installs, from the factory copies, only the two list types, each with its data file and
    // template. The advanced settings and the service's files are left for each test to write.
    QStringList names;
    for (XML_FILE_TYPE type : {XMLFileType::MONITORED_APPLICATIONS, XMLFileType::MONITORED_SERVERS})
        names << settingsfiles::fileName(type) << settingsfiles::templateName(type);
    dir.installFactoryCopies(names);
}

// Time-out 90 with both monitoring flags on, so an entry built here differs from one read with its
// fields missing, which gets time-out 60.
WDTApplicationData application(const QString &name, const QString &path)
{
    WDTApplicationData record(name, path);
    record.setTimeOutValue(90);
    record.setMonitoringEnabled(true);
    record.setLedMonitoringEnabled(true);
    return record;
}

ServerMonitorStruct server(const QString &name, qint64 key)
{
    // Only name and key are set; every other field keeps ServerMonitorStruct's default.
    ServerMonitorStruct record;
    record.serverName = name;
    record.key = key;
    return record;
}

} // namespace

// All tests share the one store that Inst() returned in initTestCase. Each test points it at a
// fresh ProgramDirectory through use(). What one test leaves in memory carries into the next
// unless that test reads or fills the store first.
class TestApplicationSettingsStore : public QObject
{
    Q_OBJECT

private:
    // The directory the store is built from, kept as a member so it lasts for the whole run.
    ProgramDirectory firstDirectory;
    XMLReadWriteController *store = nullptr;

    // A fresh program directory for the store, with the application's own files installed.
    void use(const ProgramDirectory &dir, bool withOwnFiles = true)
    {
        // Passing false models a player where only config/ is installed.
        if (withOwnFiles)
            installOwnFiles(dir);
        XMLReadWriteController::setProgramDirectory(dir.path());
    }

    void fillStore()
    {
        // Puts values into memory that differ from the sample files, so a test can see whether a
        // read replaced them. setAdvanceSetting(1, 200) turns the watchdog on with time-out 200,
        // and the path becomes /opt/vesk where the samples hold /opt/app.
        store->setXmlAppData({application(QStringLiteral("player"), QStringLiteral("/opt/player")),
                              application(QStringLiteral("kiosk"), QStringLiteral("/usr/bin"))});
        store->setXmlServerData({server(QStringLiteral("example.org"), 1), server(QStringLiteral("10.0.0.1:80"), 2)});
        store->setAdvanceSetting(1, 200);
        store->setShowStartup(0);
        store->setPlayerFailOverValue(1);
        store->setAppPath(QStringLiteral("/opt/vesk"));
        store->setPltDependencySetting(1);
        store->setDrvDependencySetting(1);
    }

private Q_SLOTS:
    // Inst() builds the store on its first call, reading the folder named just before. The
    // advanced sample's time-out 120 and path /opt/app show that the read happened.
    void initTestCase()
    {
        // Building the store reads the files of the directory named first.
        installOwnFiles(firstDirectory);
        firstDirectory.write(QStringLiteral("Advanced.settings.xml"),
                             settingssamples::of(XMLFileType::ADVANCED_SETTINGS).valid);
        XMLReadWriteController::setProgramDirectory(firstDirectory.path());
        store = XMLReadWriteController::Inst();
        QCOMPARE(store->getAdvanceSetting()[2], 120);
        QCOMPARE(store->getAppPath(), QStringLiteral("/opt/app"));
    }

    void recoveryTable_data()
    {
        recoverytable::addColumns();
        // A row names a type, which of its files is put into which state, and the outcome expected
        // of a read and of a write. addRows turns each into test rows, and recoveryTable runs
        // readXML or writeXML by row.write.
        struct Row {
            XML_FILE_TYPE type;
            Part part;
            const char *state;
            recoverytable::Outcome read;
            recoverytable::Outcome write;
        };
        using T = XMLFileType::XML_FILE_TYPE;
        const Part D = Part::Data;
        const Part P = Part::Template;
        // An Outcome is the call's result, the file afterwards, and whether a reboot is requested.
        // factory: the call fails, the config/ copy is put back, and a reboot is requested.
        const recoverytable::Outcome factory{false, After::Factory, true};
        // deleted: the broken file is removed, also with a reboot.
        const recoverytable::Outcome deleted{false, After::Deleted, true};
        // absent: the call fails, no file is there afterwards, and nothing reboots.
        const recoverytable::Outcome absent{false, After::Absent, false};
        // unchanged: the call fails and the file keeps its bytes, without a reboot.
        const recoverytable::Outcome unchanged{false, After::Unchanged, false};
        // accepted: the call succeeds and the file is untouched. rewritten, next: it succeeds and
        // the file is written anew.
        const recoverytable::Outcome accepted{true, After::Unchanged, false};
        const recoverytable::Outcome rewritten{true, After::Rewritten, false};
        // Read and write part ways on several states. A broken applications data file fails to
        // read but is rewritten by a write, while a broken advanced settings file is restored on
        // the write too. An empty device-state file is left alone where the other service files
        // are deleted. A broken servers template restores on read but not on write.
        const Row rows[] = {
            {T::MONITORED_APPLICATIONS, D, "missing", factory, factory},
            {T::MONITORED_APPLICATIONS, D, "empty", factory, rewritten},
            {T::MONITORED_APPLICATIONS, D, "truncated", factory, rewritten},
            {T::MONITORED_APPLICATIONS, D, "schema-invalid", factory, rewritten},
            {T::MONITORED_APPLICATIONS, D, "valid", accepted, rewritten},
            {T::MONITORED_APPLICATIONS, P, "missing", factory, factory},
            {T::MONITORED_APPLICATIONS, P, "empty", factory, factory},
            {T::MONITORED_APPLICATIONS, P, "truncated", factory, factory},
            {T::MONITORED_APPLICATIONS, P, "schema-invalid", factory, factory},
            {T::MONITORED_APPLICATIONS, P, "valid", accepted, accepted},
            {T::ADVANCED_SETTINGS, D, "missing", factory, factory},
            {T::ADVANCED_SETTINGS, D, "empty", factory, factory},
            {T::ADVANCED_SETTINGS, D, "truncated", factory, factory},
            {T::ADVANCED_SETTINGS, D, "schema-invalid", factory, factory},
            {T::ADVANCED_SETTINGS, D, "valid", accepted, rewritten},
            {T::PLATFORM_CAPABILITY, D, "missing", absent, absent},
            {T::PLATFORM_CAPABILITY, D, "empty", deleted, deleted},
            {T::PLATFORM_CAPABILITY, D, "truncated", deleted, deleted},
            {T::PLATFORM_CAPABILITY, D, "schema-invalid", deleted, deleted},
            {T::PLATFORM_CAPABILITY, D, "valid", accepted, rewritten},
            // The service writes these three; the application only clears away a broken one.
            {T::EDID_SETTINGS, D, "missing", absent, absent},
            {T::EDID_SETTINGS, D, "empty", deleted, deleted},
            {T::EDID_SETTINGS, D, "truncated", deleted, deleted},
            {T::EDID_SETTINGS, D, "schema-invalid", deleted, deleted},
            {T::EDID_SETTINGS, D, "valid", accepted, unchanged},
            {T::DEVICE_STATE, D, "missing", absent, absent},
            {T::DEVICE_STATE, D, "empty", unchanged, unchanged},
            {T::DEVICE_STATE, D, "truncated", deleted, deleted},
            {T::DEVICE_STATE, D, "schema-invalid", deleted, deleted},
            {T::DEVICE_STATE, D, "valid", accepted, unchanged},
            {T::PAIRING, D, "missing", absent, absent},
            {T::PAIRING, D, "empty", deleted, deleted},
            {T::PAIRING, D, "truncated", deleted, deleted},
            {T::PAIRING, D, "schema-invalid", deleted, deleted},
            {T::PAIRING, D, "valid", accepted, unchanged},
            {T::MONITORED_SERVERS, D, "missing", factory, rewritten},
            {T::MONITORED_SERVERS, D, "empty", factory, rewritten},
            {T::MONITORED_SERVERS, D, "truncated", factory, rewritten},
            {T::MONITORED_SERVERS, D, "schema-invalid", factory, rewritten},
            {T::MONITORED_SERVERS, D, "valid", accepted, rewritten},
            // Writing the servers file checks nothing; without a usable template the file keeps its content.
            {T::MONITORED_SERVERS, P, "missing", factory, absent},
            {T::MONITORED_SERVERS, P, "empty", factory, unchanged},
            {T::MONITORED_SERVERS, P, "truncated", factory, unchanged},
            {T::MONITORED_SERVERS, P, "schema-invalid", factory, accepted},
            {T::MONITORED_SERVERS, P, "valid", accepted, accepted},
        };
        for (const Row &row : rows)
            recoverytable::addRows(row.type, partName(row.type, row.part), row.state, row.read, row.write);
    }

    void recoveryTable()
    {
        const recoverytable::Case row = recoverytable::currentCase();
        // Template rows are recognised by the file name the row carries.
        const Part part = row.file == settingsfiles::templateName(row.type) ? Part::Template : Part::Data;
        const QString dataFile = settingsfiles::fileName(row.type);
        ProgramDirectory dir;
        use(dir);
        fillStore();
        const settingssamples::Sample sample = part == Part::Template ? templateSample(row.type)
                                                                      : settingssamples::of(row.type);
        // prepare puts the chosen file into the row's state and returns its bytes before the call,
        // for verifyAfter to compare.
        const QByteArray original = recoverytable::prepare(dir, row, sample.valid, sample.invalid);
        // For template rows a valid data file is laid down, so only the template is broken and the
        // data file's fate can be checked.
        if (part == Part::Template)
            dir.write(dataFile, settingssamples::of(row.type).valid);
        const QByteArray dataBefore = dir.read(dataFile);

        CommandRecord::clear();
        // The row decides whether writeXML or readXML runs, and the call's result must match the
        // row's expectation.
        QCOMPARE(row.write ? store->writeXML(row.type) : store->readXML(row.type), row.outcome.result);
        recoverytable::verifyAfter(dir, row, original, settingsfiles::schemaPath(dir.path(), row.type));
        // Entry files come back together with their templates.
        if (row.outcome.after == After::Factory && !settingsfiles::templateName(row.type).isEmpty()) {
            for (const QString &name : {dataFile, settingsfiles::templateName(row.type)})
                QCOMPARE(dir.read(name), dir.read(config(name)));
        }
        // A write that found no usable template leaves the data file as it was.
        if (part == Part::Template && row.write && !row.outcome.result && row.outcome.after != After::Factory)
            QCOMPARE(dir.read(dataFile), dataBefore);
        recoverytable::verifyReboot(row.outcome.reboot);
    }

    void startupRestoresTheOwnFilesOnceAndReadsThemNextTime()
    {
        // A player where only config/ is installed.
        ProgramDirectory dir;
        // With only config/ present, this start restores the files and asks for a reboot once,
        // however many files it restored.
        use(dir, false);
        CommandRecord::clear();
        store->readSettingsFiles();
        // Three files restored (advanced settings, applications, servers), one reboot asked for.
        QVERIFY(rebootsSettleAt(1));
        // The five restored files are the advanced settings and both list files with their
        // templates, each equal to its factory copy.
        for (const QString &name :
             {QStringLiteral("Advanced.settings.xml"), QStringLiteral("WatchDogTimer.data.xml"),
              QStringLiteral("WatchDogApplicationXMLFormat.xml"), QStringLiteral("ServerMontoringDataFile.xml"),
              QStringLiteral("ServerMonitoringDataFormatFile.xml")})
            QCOMPARE(dir.read(name), dir.read(config(name)));
        // Files only the service writes are not created by the application.
        for (const QString &name : {QStringLiteral("Dependency.settings.xml"), QStringLiteral("EDID.settings.xml"),
                                    QStringLiteral("VyxState.settings.xml"), QStringLiteral("PairedInfoDetails.xml")})
            QVERIFY2(!dir.exists(name), qPrintable(name));
        // Restored files are not read again in this run.
        QCOMPARE(store->getPlayerFailOverValue(), -1);
        // These initial values show nothing was read: failover -1, dependency 0, state and display
        // message -1, and an empty application list.
        QCOMPARE(store->getPltDependencySetting(), 0);
        QCOMPARE(store->getCurrentState(), -1);
        QCOMPARE(store->getDisplayMessage(), -1);
        QVERIFY(store->getXMLAppData().isEmpty());

        // The next start reads the factory copies and has nothing to reboot for.
        CommandRecord::clear();
        // The second start finds valid factory copies and reads them: failover 0, show-at-start-up
        // 1, time-out 300.
        store->readSettingsFiles();
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
        QCOMPARE(store->getPlayerFailOverValue(), 0);
        QCOMPARE(store->getAdvanceSetting()[0], 1);
        QCOMPARE(store->getAdvanceSetting()[2], 300);

        // The first publication of the empty list rewrites the restored file.
        QVERIFY(store->writeXML(XMLFileType::MONITORED_APPLICATIONS));
        // The factory applications file gave no entries, so the list is still empty, and the write
        // leaves the root element without children.
        QDomDocument document;
        QVERIFY(document.setContent(dir.read(QStringLiteral("WatchDogTimer.data.xml"))));
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("ArrayOfWdtApplication"));
        QVERIFY(!document.documentElement().hasChildNodes());
    }

    void startupReadsEveryFile()
    {
        ProgramDirectory dir;
        use(dir);
        for (XML_FILE_TYPE type : {XMLFileType::ADVANCED_SETTINGS, XMLFileType::PLATFORM_CAPABILITY,
                                   XMLFileType::EDID_SETTINGS, XMLFileType::DEVICE_STATE, XMLFileType::PAIRING,
                                   XMLFileType::MONITORED_APPLICATIONS, XMLFileType::MONITORED_SERVERS})
            dir.write(settingsfiles::fileName(type), settingssamples::of(type).valid);
        // fillStore runs before the read, so every value checked below must come from the files,
        // for example time-out 120 where memory held 200.
        fillStore();

        CommandRecord::clear();
        store->readSettingsFiles();
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
        // Index 0 is show at start-up, 1 the watchdog flag, 2 the time-out.
        const int *advanced = store->getAdvanceSetting();
        QCOMPARE(advanced[0], 0);
        QCOMPARE(advanced[1], 1);
        QCOMPARE(advanced[2], 120);
        QCOMPARE(store->getAppPath(), QStringLiteral("/opt/app"));
        QCOMPARE(store->getPlayerFailOverValue(), 1);
        QCOMPARE(store->getPltDependencySetting(), 1);
        QCOMPARE(store->getDrvDependencySetting(), 1);
        QCOMPARE(store->getPlayerFailoverSettings(), 1);
        QCOMPARE(store->getIsHardwareLEDSupport(), 1);
        QCOMPARE(store->getIsServerMonitorSupport(), 1);
        QCOMPARE(store->getAdvanceSettingSupport(), 1);
        QCOMPARE(store->getAlwaysWDTEnable(), 0);
        QCOMPARE(store->getEdidMap(), (QMap<QByteArray, QByteArray>{{"abc", "DEL"}}));
        QCOMPARE(store->getDisplayMessage(), 2);
        QCOMPARE(store->getCurrentState(), 5);
        QCOMPARE(store->getConfigToolState(), 1);
        QCOMPARE(store->getConfiguredPairedInfoSaved().size(), 1);
        QCOMPARE(store->getConfiguredPairedInfoSaved().first().selfKey(), settingssamples::keyB);
        const QList<WDTApplicationData> applications = store->getXMLAppData();
        QCOMPARE(applications.size(), 1);
        QCOMPARE(applications.first().getName(), QStringLiteral("player"));
        QCOMPARE(applications.first().getState(), RUNNING);
        QCOMPARE(applications.first().getTimeOutValue(), 120);
        const QList<ServerMonitorStruct> servers = store->getXMLServerData();
        QCOMPARE(servers.size(), 1);
        QCOMPARE(servers.first().serverName, QStringLiteral("example.org"));
        QCOMPARE(servers.first().key, qint64(1700000000));
    }

    // firstReboots is how many reboots the first broken read may request: one in the list-file
    // rows, none in the two advanced settings rows.
    void noRebootLoopWithoutFactoryCopies_data()
    {
        QTest::addColumn<QString>("dataFile");
        QTest::addColumn<QStringList>("removedFromConfig");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("firstReboots");
        QTest::newRow("applications file and template without factory copies")
            << QStringLiteral("WatchDogTimer.data.xml")
            << QStringList{QStringLiteral("WatchDogTimer.data.xml"), QStringLiteral("WatchDogApplicationXMLFormat.xml")}
            << int(XMLFileType::MONITORED_APPLICATIONS) << 1;
        QTest::newRow("applications template without factory copy")
            << QStringLiteral("WatchDogTimer.data.xml")
            << QStringList{QStringLiteral("WatchDogApplicationXMLFormat.xml")}
            << int(XMLFileType::MONITORED_APPLICATIONS) << 1;
        QTest::newRow("servers data file without factory copy")
            << QStringLiteral("ServerMontoringDataFile.xml")
            << QStringList{QStringLiteral("ServerMontoringDataFile.xml")} << int(XMLFileType::MONITORED_SERVERS) << 1;
        QTest::newRow("applications schema missing")
            << QStringLiteral("WatchDogTimer.data.xml")
            << QStringList{QStringLiteral("WatchDogTimer-data-schema-definition.xsd")}
            << int(XMLFileType::MONITORED_APPLICATIONS) << 1;
        QTest::newRow("advanced settings without factory copy")
            << QStringLiteral("Advanced.settings.xml") << QStringList{QStringLiteral("Advanced.settings.xml")}
            << int(XMLFileType::ADVANCED_SETTINGS) << 0;
        QTest::newRow("advanced settings schema missing")
            << QStringLiteral("Advanced.settings.xml")
            << QStringList{QStringLiteral("advanced-settings-schema-definition.xsd")}
            << int(XMLFileType::ADVANCED_SETTINGS) << 0; // a file that cannot be judged is kept
    }

    void noRebootLoopWithoutFactoryCopies()
    {
        QFETCH(QString, dataFile);
        QFETCH(QStringList, removedFromConfig);
        QFETCH(int, type);
        QFETCH(int, firstReboots);
        ProgramDirectory dir;
        use(dir);
        // Without the factory copy or the schema, the store has nothing to restore from, which is
        // the case where a reboot could repeat at every start.
        for (const QString &name : removedFromConfig)
            dir.remove(config(name));
        // "broken" is not XML, so every read of it fails.
        dir.write(dataFile, "broken");

        // The first start may change the files once (delete or restore) and reboot for it;
        // the start after that finds nothing left to change and must not reboot again.
        CommandRecord::clear();
        QVERIFY(!store->readXML(XML_FILE_TYPE(type)));
        QVERIFY(rebootsSettleAt(firstReboots));
        CommandRecord::clear();
        // The second read, and a write whose result is not checked, must not request another
        // reboot.
        QVERIFY(!store->readXML(XML_FILE_TYPE(type)));
        store->writeXML(XML_FILE_TYPE(type));
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
    }

    // Whatever keeps the file from being read, the application reads the factory values,
    // so it never sends the watchdog off for a broken file.
    void unreadableAdvancedSettingsKeepTheWatchdogOn_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("file is a directory") << "directory";
        QTest::newRow("schema missing") << "no schema";
        QTest::newRow("invalid, no factory copy") << "no factory copy";
    }

    void unreadableAdvancedSettingsKeepTheWatchdogOn()
    {
        QFETCH(QString, state);
        ProgramDirectory dir;
        use(dir);
        const QString file = QStringLiteral("Advanced.settings.xml");
        // Either a folder takes the file's place, or the schema or the factory copy is removed and
        // the file made unreadable as XML.
        if (state == QLatin1String("directory")) {
            QVERIFY(QDir().mkdir(dir.filePath(file)));
        } else {
            dir.remove(config(state == QLatin1String("no schema")
                                  ? QStringLiteral("advanced-settings-schema-definition.xsd")
                                  : file));
            dir.write(file, "broken");
        }
        // Memory is set to watchdog off and time-out 0 first, so the factory values after the
        // failed read show: watchdog 1, time-out 300.
        store->setAdvanceSetting(0, 0);
        MessageCapture log;
        QVERIFY(!store->readXML(XMLFileType::ADVANCED_SETTINGS));
        const int *values = store->getAdvanceSetting();
        QCOMPARE(values[1], 1);
        QCOMPARE(values[2], 300);
        // Exactly one critical message, and it names the advanced settings as unreadable.
        QCOMPARE(log.messages(QtCriticalMsg).size(), 1);
        QVERIFY(log.messages(QtCriticalMsg).constFirst().startsWith(QStringLiteral("Advanced settings unreadable (")));
    }

    void writersValidateAndReadBack()
    {
        ProgramDirectory dir;
        // The advanced settings file written next holds the service's path in XML escapes. Read
        // back, it must be /opt/vesk "app" <&>.
        use(dir);
        // The application path and the failover value as the service stored them.
        dir.write(QStringLiteral("Advanced.settings.xml"),
                  "<AdvancedSetting AlwaysShow=\"1\" EnableWDT=\"1\" TimeOutValue=\"300\" "
                  "ApplicationPath=\"/opt/vesk &quot;app&quot; &lt;&amp;>\" PlayerFailOverValue=\"1\"/>");
        dir.write(QStringLiteral("Dependency.settings.xml"),
                  settingssamples::of(XMLFileType::PLATFORM_CAPABILITY).valid);

        // Five applications and fifteen servers: the most the window lets the user add.
        QList<WDTApplicationData> applications;
        // 510 times 'n' then 'ü', 511 characters, a long name ending in a non-ASCII letter.
        const QString longName = QString(510, QLatin1Char('n')) + QStringLiteral("ü");
        // Names with markup characters, control characters \x01 and \x1f, and non-ASCII letters.
        // The control characters do not survive the round trip, so the fourth name reads back as
        // "ctrlchars".
        const QStringList names = {QStringLiteral("player"), QStringLiteral("Prüfgerät"), QStringLiteral("a<b>&\"c'"),
                                   QStringLiteral("ctrl\x01\x1f"
                                                  "chars"),
                                   longName};
        for (int i = 0; i < names.size(); ++i) {
            // Each path holds control character \x02, which also comes back removed: "/opt/app
            // 0/bin" for entry 0.
            WDTApplicationData record = application(names.at(i), QStringLiteral("/opt/app %1/\x02"
                                                                                "bin")
                                                                     .arg(i));
            // Entry i gets time-out 60·(i+1), so 60 to 300, and monitoring on for 0, 2 and 4. LED
            // monitoring is on for 0 and 3, a first failure only for 4. States are i%4 and
            // previous state (i+1)%4, failure count i, and failure maximum 0, 2, 3, 4, 5.
            record.setTimeOutValue(60 + 60 * i);
            record.setMonitoringEnabled(i % 2 == 0);
            record.setLedMonitoringEnabled(i % 3 == 0);
            record.setFirstFailure(i == 4);
            record.setState(APPLICATION_STATE(i % 4));
            record.setPreviousState(APPLICATION_STATE((i + 1) % 4));
            record.setFailureCount(i);
            record.setFailureMax(i == 0 ? 0 : i + 1);
            applications.append(record);
        }
        QList<ServerMonitorStruct> servers;
        for (int i = 0; i < 15; ++i) {
            // Names hold &, < and > and \x07. Keys run from 1<<20 to 1<<48 in steps of two bits,
            // so i=6 gives 1<<32. Refresh intervals run 30, 6030, up to 84030.
            ServerMonitorStruct record = server(QStringLiteral("https://host%1.example.org/päth?a=1&b=<2>\x07").arg(i),
                                                qint64(1) << (20 + i * 2)); // beyond 32 bits from the seventh on
            record.monitoringEnabled = i % 2 == 1;
            record.refreshInterval = 30 + i * 6000;
            // State, route port and countdown are not written to the file, and the read below
            // expects their fresh values instead.
            record.state = CONFIRMED;
            record.routePort = QStringLiteral("LAN#1");
            record.countdown = 5;
            servers.append(record);
        }
        store->setXmlAppData(applications);
        store->setXmlServerData(servers);
        store->setShowStartup(0);
        store->setAdvanceSetting(1, 45);
        // Stale copies of the service's fields: the file keeps what the service stored.
        store->setAppPath(QStringLiteral("/stale/copy"));
        store->setPlayerFailOverValue(0);
        // These two capability flags are the application's own, and are expected back as set here.
        store->setPltDependencySetting(1);
        store->setDrvDependencySetting(0);

        for (XML_FILE_TYPE type : {XMLFileType::MONITORED_APPLICATIONS, XMLFileType::ADVANCED_SETTINGS,
                                   XMLFileType::PLATFORM_CAPABILITY, XMLFileType::MONITORED_SERVERS}) {
            // Each written file must validate against its schema and start without an XML
            // declaration.
            QVERIFY2(store->writeXML(type), qPrintable(settingsfiles::fileName(type)));
            QVERIFY2(dataFileValidates(dir, type), qPrintable(settingsfiles::fileName(type)));
            QVERIFY(!dir.read(settingsfiles::fileName(type)).startsWith("<?xml"));
        }
        // Entry fields come in the template's order, one space of indentation per level.
        QVERIFY(dir.read(QStringLiteral("WatchDogTimer.data.xml"))
                    .startsWith("<ArrayOfWdtApplication>\n <WdtApplication>\n  <Name>player</Name>\n"
                                "  <Path>/opt/app 0/bin</Path>\n  <State>NOT_RUNNING</State>\n"
                                "  <_previousState>RUNNING</_previousState>\n"));
        // Entry 0 of the applications file shows state NOT_RUNNING and previous state RUNNING,
        // states 0 and 1. In the servers file & and < are escaped, > stays, and \x07 is dropped.
        // The first key is 1<<20, that is 1048576, with monitoring 0 and refresh 30.
        QVERIFY(
            dir.read(QStringLiteral("ServerMontoringDataFile.xml"))
                .startsWith("<ArrayOfServerMonitor>\n <ServerMonitorElement>\n"
                            "  <ServerName>https://host0.example.org/päth?a=1&amp;b=&lt;2></ServerName>\n"
                            "  <ServerKey>1048576</ServerKey>\n  <ServerMonitoringEnabled>0</ServerMonitoringEnabled>\n"
                            "  <RefreshIntervalValue>30</RefreshIntervalValue>\n"
                            "  <IsValidationEnabled></IsValidationEnabled>\n </ServerMonitorElement>\n"));

        CommandRecord::clear();
        // Rereads every file; nothing written above may count as broken and request a reboot.
        store->readSettingsFiles();
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));

        const QList<WDTApplicationData> readApplications = store->getXMLAppData();
        QCOMPARE(readApplications.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const WDTApplicationData &read = readApplications.at(i);
            const WDTApplicationData &written = applications.at(i);
            // Control characters are gone from name and path; every other field comes back as
            // written.
            QCOMPARE(read.getName(), i == 3 ? QStringLiteral("ctrlchars") : names.at(i));
            QCOMPARE(read.getPath(), QStringLiteral("/opt/app %1/bin").arg(i));
            QCOMPARE(read.getTimeOutValue(), written.getTimeOutValue());
            QCOMPARE(read.getMonitoringEnabled(), written.getMonitoringEnabled());
            QCOMPARE(read.getLedMonitoringEnabled(), written.getLedMonitoringEnabled());
            QCOMPARE(read.getFirstFailure(), written.getFirstFailure());
            QCOMPARE(read.getState(), written.getState());
            QCOMPARE(read.getPreviousState(), written.getPreviousState());
            QCOMPARE(read.getFailureCount(), written.getFailureCount());
            QCOMPARE(read.getFailureMax(), written.getFailureMax());
        }
        const QList<ServerMonitorStruct> readServers = store->getXMLServerData();
        QCOMPARE(readServers.size(), 15);
        for (int i = 0; i < 15; ++i) {
            const ServerMonitorStruct &read = readServers.at(i);
            QCOMPARE(read.serverName, QStringLiteral("https://host%1.example.org/päth?a=1&b=<2>").arg(i));
            QCOMPARE(read.key, servers.at(i).key);
            QCOMPARE(read.monitoringEnabled, servers.at(i).monitoringEnabled);
            QCOMPARE(read.refreshInterval, servers.at(i).refreshInterval);
            // What the file does not hold starts afresh.
            QCOMPARE(read.state, NOT_CONFIRMED);
            QCOMPARE(read.routePort, QString());
            QCOMPARE(read.countdown, 0);
            // validationEnabled reads true from the empty IsValidationEnabled element written
            // above.
            QCOMPARE(read.validationEnabled, true);
        }
        // Show at start-up 0 and time-out 45 are the application's values. Path and failover value
        // are the service's from the file, not the stale copies left in memory.
        QCOMPARE(store->getAdvanceSetting()[0], 0);
        QCOMPARE(store->getAdvanceSetting()[1], 1);
        QCOMPARE(store->getAdvanceSetting()[2], 45);
        QCOMPARE(store->getAppPath(), QStringLiteral("/opt/vesk \"app\" <&>"));
        QCOMPARE(store->getPlayerFailOverValue(), 1);
        // The application writes only two of the capability flags; the service owns the rest.
        QCOMPARE(store->getPltDependencySetting(), 1);
        QCOMPARE(store->getDrvDependencySetting(), 0);
        QCOMPARE(store->getPlayerFailoverSettings(), 0);
    }

    void writtenFilesKeepTheirMode()
    {
        ProgramDirectory dir;
        use(dir);
        dir.write(QStringLiteral("Advanced.settings.xml"), dir.read(config(QStringLiteral("Advanced.settings.xml"))));
        fillStore();
        ::umask(077);
        // A restrictive umask is set only for the two writes and reset before any check, so a
        // failing check cannot leave 077 in force for later tests.
        const bool written = store->writeXML(XMLFileType::ADVANCED_SETTINGS)
                             && store->writeXML(XMLFileType::MONITORED_APPLICATIONS);
        ::umask(022);
        QVERIFY(written);
        struct stat info;
        // Under umask 077 a newly created file gets at most 0600, so the 0664 checked here is not
        // the umask's doing.
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(QStringLiteral("Advanced.settings.xml"))).constData(), &info),
                 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0664)); // the service (root) rewrites it too, by the group's leave
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(QStringLiteral("WatchDogTimer.data.xml"))).constData(), &info),
                 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0664)); // any desktop user of the group saves it
    }

    // A file that another account may write (one an older release left open to all, or
    // another user's) is not acted on: nothing is read from it (no planted program is
    // monitored, the watchdog keeps its factory values), nothing restored or rebooted for
    // garbage in it, nothing written over it; one line names it.
    void filesOthersMayWriteAreNotActedOn_data()
    {
        // One row per file. The row with the extra true is the applications' template.
        otherswritable::addRows({{"applications", XMLFileType::MONITORED_APPLICATIONS},
                                 {"applications' template", XMLFileType::MONITORED_APPLICATIONS, true},
                                 {"servers", XMLFileType::MONITORED_SERVERS},
                                 {"advanced settings", XMLFileType::ADVANCED_SETTINGS},
                                 {"pairing", XMLFileType::PAIRING}});
    }

    void filesOthersMayWriteAreNotActedOn()
    {
        // Each row gives the file's type, whether it is the template, how the file is opened to
        // others, and whether it holds garbage rather than content that would be taken.
        const auto [fileType, isTemplate, opening, garbage] = otherswritable::fetchRow();
        // possible tells whether this process can give the file that opening. Handing a file to
        // another owner takes root; otherwise the row is skipped.
        if (!otherswritable::possible(opening))
            QSKIP("only root gives a file to another owner");
        ProgramDirectory dir;
        use(dir);
        // Valid advanced settings and pairing files are laid down so that only the named file is
        // refused.
        dir.write(QStringLiteral("Advanced.settings.xml"), settingssamples::of(XMLFileType::ADVANCED_SETTINGS).valid);
        dir.write(QStringLiteral("PairedInfoDetails.xml"), settingssamples::of(XMLFileType::PAIRING).valid);
        // A planted program that the monitor would start, a watchdog switched off.
        const QString name = partName(fileType, isTemplate ? Part::Template : Part::Data);
        // The planted content: an applications file naming a program under /tmp, or advanced
        // settings with the watchdog off and time-out 120. For the other files it is the file's
        // own current bytes.
        const QByteArray planted = fileType == XMLFileType::MONITORED_APPLICATIONS && !isTemplate ? QByteArray(
                                       "<ArrayOfWdtApplication><WdtApplication><Name>planted</Name><Path>/tmp</Path>"
                                       "</WdtApplication></ArrayOfWdtApplication>\n")
                                   : fileType == XMLFileType::ADVANCED_SETTINGS ? QByteArray(
                                         "<AdvancedSetting AlwaysShow=\"1\" EnableWDT=\"0\" TimeOutValue=\"120\" "
                                         "ApplicationPath=\"\" PlayerFailOverValue=\"0\"/>\n")
                                                                                : dir.read(name);
        const QByteArray content = garbage ? QByteArray("garbage") : planted;
        dir.write(name, content);
        QVERIFY(otherswritable::apply(dir.filePath(name), opening));

        MessageCapture log;
        CommandRecord::clear();
        // A whole start and a direct read must both refuse the file. The write, with freshly
        // filled memory, must fail and leave it alone.
        store->readSettingsFiles();
        QVERIFY(!store->readXML(fileType));
        fillStore();
        // Memory holds the factory time-out 300, so the checks below fail only if the planted 0
        // and 120 were taken, whatever the refused read leaves in memory.
        store->setAdvanceSetting(1, 300);
        QVERIFY(!store->writeXML(fileType));
        // The file keeps its bytes, no reboot is requested, and a warning names the file and how
        // it is open.
        QCOMPARE(dir.read(name), content);
        QVERIFY(rebootsSettleAt(0));
        const QString refusal = otherswritable::refusalLine(dir.filePath(name), opening);
        QVERIFY2(log.messages(QtWarningMsg).contains(refusal), qPrintable(log.messages(QtWarningMsg).join('\n')));

        // What the refused file said was not taken.
        store->readSettingsFiles();
        // After a second start, neither the planted entry, nor the watchdog-off values, nor the
        // pairing is in memory.
        if (fileType == XMLFileType::MONITORED_APPLICATIONS)
            QVERIFY(store->getXMLAppData().isEmpty());
        if (fileType == XMLFileType::ADVANCED_SETTINGS) {
            QCOMPARE(store->getAdvanceSetting()[1], 1);
            QCOMPARE(store->getAdvanceSetting()[2], 300);
        }
        if (fileType == XMLFileType::PAIRING)
            QVERIFY(store->getConfiguredPairedInfoSaved().isEmpty());
    }

    void applicationFileReading_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("timeOut");
        QTest::addColumn<bool>("monitored");
        QTest::addColumn<bool>("led");
        QTest::addColumn<int>("failureCount");
        QTest::addColumn<int>("state");

        // With only a name given: time-out 60, both monitoring flags true, failure count 0,
        // NOT_RUNNING.
        QTest::newRow("missing fields take the defaults")
            << QByteArray("<WdtApplication><Name>a</Name></WdtApplication>") << 1 << "a" << 60 << true << true << 0
            << int(NOT_RUNNING);
        // Time-outs are kept within 60 to 300, so 30 is raised to 60 and, in the next row, 500
        // lowered to 300.
        QTest::newRow("time-out 30 reads as 60")
            << QByteArray("<WdtApplication><TimeOutValue>30</TimeOutValue></WdtApplication>") << 1 << "" << 60 << true
            << true << 0 << int(NOT_RUNNING);
        QTest::newRow("time-out 500 reads as 300")
            << QByteArray("<WdtApplication><TimeOutValue>500</TimeOutValue></WdtApplication>") << 1 << "" << 300 << true
            << true << 0 << int(NOT_RUNNING);
        // 'abc' reads as 0 and is then raised to 60; '3x' reads as 0, not 3.
        QTest::newRow("numbers that are not numbers read as 0")
            << QByteArray(
                   "<WdtApplication><TimeOutValue>abc</TimeOutValue><FailureCount>3x</FailureCount></WdtApplication>")
            << 1 << "" << 60 << true << true << 0 << int(NOT_RUNNING);
        // 99999999999 exceeds the int range, so it reads as 0.
        QTest::newRow("a number too large reads as 0")
            << QByteArray("<WdtApplication><FailureCount>99999999999</FailureCount></WdtApplication>") << 1 << "" << 60
            << true << true << 0 << int(NOT_RUNNING);
        // 'TRUE' and '1' are not the exact word, so both flags read false.
        QTest::newRow("only the exact word true is true")
            << QByteArray("<WdtApplication><MonitoringEnabled>TRUE</MonitoringEnabled>"
                          "<LedMonitoringEnabled>1</LedMonitoringEnabled></WdtApplication>")
            << 1 << "" << 60 << false << false << 0 << int(NOT_RUNNING);
        // The later Name and State win, giving 'ab' and NOT_MONITORING.
        QTest::newRow("fields in any order, a repeated one wins")
            << QByteArray("<WdtApplication><State>RUNNING</State><Name>longname</Name><FailureCount>4</FailureCount>"
                          "<Name>ab</Name><State>NOT_MONITORING</State></WdtApplication>")
            << 1 << "ab" << 60 << true << true << 4 << int(NOT_MONITORING);
        // The reader keeps all six entries, one beyond the five the window lets the user add.
        QTest::newRow("six entries: the store keeps them all")
            << QByteArray("<WdtApplication/><WdtApplication/><WdtApplication/><WdtApplication/><WdtApplication/>"
                          "<WdtApplication><Name>sixth</Name></WdtApplication>")
            << 6 << "sixth" << 60 << true << true << 0 << int(NOT_RUNNING);
    }

    void applicationFileReading()
    {
        QFETCH(QByteArray, entries);
        QFETCH(int, count);
        QFETCH(QString, name);
        QFETCH(int, timeOut);
        QFETCH(bool, monitored);
        QFETCH(bool, led);
        QFETCH(int, failureCount);
        QFETCH(int, state);
        ProgramDirectory dir;
        use(dir);
        // The row's entries go inside the root, and the last entry read is the one compared.
        dir.write(QStringLiteral("WatchDogTimer.data.xml"),
                  "<ArrayOfWdtApplication>" + entries + "</ArrayOfWdtApplication>");
        QVERIFY(store->readXML(XMLFileType::MONITORED_APPLICATIONS));
        const QList<WDTApplicationData> applications = store->getXMLAppData();
        QCOMPARE(applications.size(), count);
        const WDTApplicationData &last = applications.last();
        QCOMPARE(last.getName(), name);
        QCOMPARE(last.getTimeOutValue(), timeOut);
        QCOMPARE(last.getMonitoringEnabled(), monitored);
        QCOMPARE(last.getLedMonitoringEnabled(), led);
        QCOMPARE(last.getFailureCount(), failureCount);
        QCOMPARE(int(last.getState()), state);
    }

    void serverFileReading_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("monitored");
        QTest::addColumn<int>("refresh");
        QTest::addColumn<qint64>("key");

        // Monitoring is read as a number, so 0 is off.
        QTest::newRow("monitoring 0 is off")
            << QByteArray("<ServerMonitorElement><ServerMonitoringEnabled>0</ServerMonitoringEnabled>"
                          "</ServerMonitorElement>")
            << 1 << false << 60 << qint64(0);
        // A missing monitoring field reads as on, with refresh 60 and key 0.
        QTest::newRow("monitoring missing is on")
            << QByteArray("<ServerMonitorElement><ServerName>x</ServerName></ServerMonitorElement>") << 1 << true << 60
            << qint64(0);
        // 'true' is not a number, reads as 0, and so is off.
        QTest::newRow("monitoring true is not a number, so off") << QByteArray(
            "<ServerMonitorElement><ServerMonitoringEnabled>true</ServerMonitoringEnabled></ServerMonitorElement>")
                                                                 << 1 << false << 60 << qint64(0);
        // Refresh 'often' reads as 0, with no raise to 60 as for application time-outs, and key
        // '12ab' also reads as 0.
        QTest::newRow("numbers that are not numbers read as 0")
            << QByteArray("<ServerMonitorElement><RefreshIntervalValue>often</RefreshIntervalValue>"
                          "<ServerKey>12ab</ServerKey></ServerMonitorElement>")
            << 1 << true << 0 << qint64(0);
        // 9000000000 exceeds 32 bits and is kept whole in the 64-bit key.
        QTest::newRow("a 64-bit key") << QByteArray(
            "<ServerMonitorElement><ServerKey>9000000000</ServerKey></ServerMonitorElement>")
                                      << 1 << true << 60 << qint64(9000000000);
        // Sixteen entries, one beyond the fifteen the window allows; all are kept.
        QByteArray sixteen;
        for (int i = 0; i < 16; ++i)
            sixteen += "<ServerMonitorElement><ServerName>s</ServerName><IsValidationEnabled/></ServerMonitorElement>";
        QTest::newRow("sixteen entries: the store keeps them all") << sixteen << 16 << true << 60 << qint64(0);
    }

    void serverFileReading()
    {
        QFETCH(QByteArray, entries);
        QFETCH(int, count);
        QFETCH(bool, monitored);
        QFETCH(int, refresh);
        QFETCH(qint64, key);
        ProgramDirectory dir;
        use(dir);
        dir.write(QStringLiteral("ServerMontoringDataFile.xml"),
                  "<ArrayOfServerMonitor>" + entries + "</ArrayOfServerMonitor>");
        QVERIFY(store->readXML(XMLFileType::MONITORED_SERVERS));
        const QList<ServerMonitorStruct> servers = store->getXMLServerData();
        QCOMPARE(servers.size(), count);
        QCOMPARE(servers.last().monitoringEnabled, monitored);
        QCOMPARE(servers.last().refreshInterval, refresh);
        QCOMPARE(servers.last().key, key);
        // The confirmation state is not read from the file; each entry starts NOT_CONFIRMED.
        QCOMPARE(servers.last().state, NOT_CONFIRMED);
    }

    void entryListsStopAtAnotherElementAndEmptyListsKeepMemory()
    {
        ProgramDirectory dir;
        use(dir);
        // Past the schema, the reader takes consecutive entries from the first on.
        dir.write(QStringLiteral("WatchDogTimer.data.xml"),
                  "<ArrayOfWdtApplication><WdtApplication><Name>1</Name></WdtApplication>"
                  "<WdtApplication><Name>2</Name></WdtApplication><WdtApplication><Name>3</Name></WdtApplication>"
                  "<Other/><WdtApplication><Name>4</Name></WdtApplication></ArrayOfWdtApplication>");
        // Reading stops at <Other/>: three entries, the last named 3, and entry 4 is not read.
        QVERIFY(store->parseXMLFile(XMLFileType::MONITORED_APPLICATIONS));
        QCOMPARE(store->getXMLAppData().size(), 3);
        QCOMPARE(store->getXMLAppData().last().getName(), QStringLiteral("3"));

        // A file without entries matches no reader: the list in memory stays.
        dir.write(QStringLiteral("WatchDogTimer.data.xml"), "<ArrayOfWdtApplication/>");
        // The empty root validates, yet readXML returns false, and the three entries from before
        // stay in memory.
        QVERIFY(!store->readXML(XMLFileType::MONITORED_APPLICATIONS));
        QCOMPARE(store->getXMLAppData().size(), 3);
        QVERIFY(dataFileValidates(dir, XMLFileType::MONITORED_APPLICATIONS));

        // Writing an empty list leaves only the document element.
        store->setXmlServerData({});
        // An empty server list is written as the self-closed root and a newline, and that file
        // still validates.
        QVERIFY(store->writeXML(XMLFileType::MONITORED_SERVERS));
        QCOMPARE(dir.read(QStringLiteral("ServerMontoringDataFile.xml")), QByteArray("<ArrayOfServerMonitor/>\n"));
        QVERIFY(dataFileValidates(dir, XMLFileType::MONITORED_SERVERS));
    }

    void sharedFileReading()
    {
        ProgramDirectory dir;
        use(dir);

        // AlwaysShow 'abc' and an empty EnableWDT read as 0. Time-out 30 stays 30 here, not raised
        // as application time-outs are.
        dir.write(QStringLiteral("Advanced.settings.xml"),
                  "<AdvancedSetting AlwaysShow=\"abc\" EnableWDT=\"\" TimeOutValue=\"30\"/>");
        QVERIFY(store->readXML(XMLFileType::ADVANCED_SETTINGS));
        QCOMPARE(store->getAdvanceSetting()[0], 0);
        QCOMPARE(store->getAdvanceSetting()[1], 0);
        QCOMPARE(store->getAdvanceSetting()[2], 30);
        QCOMPARE(store->getPlayerFailOverValue(), 0); // missing reads as 0, not the initial -1
        QCOMPARE(store->getAppPath(), QString());

        // Two displays with the same EDID leave one entry with the second name; earlier entries stay.
        dir.write(
            QStringLiteral("EDID.settings.xml"),
            "<EDIDInfo><Detail EDID=\"e1\" manufacture_name=\"AAA\"/><Detail EDID=\"e1\" manufacture_name=\"BBB\"/>"
            "</EDIDInfo>");
        // EDID entries accumulate across reads. After the second file the map holds e1 with its
        // later name BBB from the first file, plus e2.
        QVERIFY(store->readXML(XMLFileType::EDID_SETTINGS));
        dir.write(QStringLiteral("EDID.settings.xml"),
                  "<EDIDInfo><Detail EDID=\"e2\" manufacture_name=\"CCC\"/></EDIDInfo>");
        QVERIFY(store->readXML(XMLFileType::EDID_SETTINGS));
        QCOMPARE(store->getEdidMap(), (QMap<QByteArray, QByteArray>{{"e1", "BBB"}, {"e2", "CCC"}}));

        // Keys are cut to 32 bytes and zero-filled.
        dir.write(QStringLiteral("PairedInfoDetails.xml"),
                  "<ConfiguredVYXKeysDetails><PairedVYXsDetailTag SelfVyxKey=\"" + keyA
                      + "EXTRA\" PairedVYXKey=\"short\"/></ConfiguredVYXKeysDetails>");
        // keyA followed by 'EXTRA' is cut back to keyA, and 'short' is followed by 28 zero bytes.
        // ip and status are 0, since the file gives neither.
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        const PairedInfoStruct pair = store->getConfiguredPairedInfoSaved().first();
        QCOMPARE(pair.selfKey(), keyA);
        QCOMPARE(pair.pairedKey(), QByteArray("short"));
        QCOMPARE(QByteArray(pair.PairedVYXKey + 5, 28), QByteArray(28, '\0'));
        QCOMPARE(pair.ip, 0u);
        QCOMPARE(pair.status, 0);

        // An empty device-state file is accepted and reads nothing.
        store->readSettingsFiles();
        // Written after the full start, an empty device-state file is logged as valid but empty.
        // readXML returns false, and state and display message stay -1.
        dir.write(QStringLiteral("VyxState.settings.xml"), "");
        const QString path = dir.filePath(QStringLiteral("VyxState.settings.xml"));
        QTest::ignoreMessage(QtInfoMsg,
                             qPrintable(QStringLiteral("Success - Document is Valid but file is empty: ") + path));
        QVERIFY(!store->readXML(XMLFileType::DEVICE_STATE));
        QCOMPARE(store->getCurrentState(), -1);
        QCOMPARE(store->getDisplayMessage(), -1);

        // Files the application has no name for.
        QVERIFY(!store->readXML(XMLFileType::FAILOVER_PLATFORMS));
        // Types without a file name in the application fail to read and write, and their name
        // comes back empty.
        QVERIFY(!store->readXML(XMLFileType::SAVED_TOPOLOGIES));
        QVERIFY(!store->writeXML(XMLFileType::FAILOVER_PLATFORMS));
        QCOMPARE(store->getXMLFileName(XMLFileType::FAILOVER_PLATFORMS), QString());
    }

    void invalidFileIsLoggedByType()
    {
        ProgramDirectory dir;
        use(dir);
        CommandRecord::clear();
        dir.write(QStringLiteral("EDID.settings.xml"), "<EDIDInfo><Foo/></EDIDInfo>");
        // The bracket holds the type's number: 3 for the EDID settings here, 0 for the
        // applications below. START and END are expected as well.
        QTest::ignoreMessage(QtInfoMsg, "Invalid Schema - xml file type - [3] exists");
        QTest::ignoreMessage(QtInfoMsg, "START");
        QTest::ignoreMessage(QtInfoMsg, "END");
        QVERIFY(!store->readXML(XMLFileType::EDID_SETTINGS));
        dir.write(QStringLiteral("WatchDogTimer.data.xml"), "<ArrayOfWdtApplication><Foo/></ArrayOfWdtApplication>");
        QTest::ignoreMessage(QtInfoMsg, "Invalid Application Format Schema - xml file type - [0] exists");
        QVERIFY(!store->readXML(XMLFileType::MONITORED_APPLICATIONS));
        QVERIFY(rebootsSettleAt(1)); // two files recovered, one reboot asked for
    }

    void symbolicLinkInPlaceOfAFileIsNotFollowed()
    {
        ProgramDirectory dir;
        use(dir);
        QTemporaryDir elsewhere;
        // The victim holds a valid applications sample, outside the program folder.
        const QString victim = elsewhere.filePath(QStringLiteral("victim.xml"));
        QFile victimFile(victim);
        QVERIFY(victimFile.open(QIODevice::WriteOnly));
        victimFile.write(settingssamples::of(XMLFileType::MONITORED_APPLICATIONS).valid);
        victimFile.close();
        dir.remove(QStringLiteral("WatchDogTimer.data.xml"));
        // A link with the data file's name points at it.
        QVERIFY(QFile::link(victim, dir.filePath(QStringLiteral("WatchDogTimer.data.xml"))));

        // The link's target is not read as settings, and writing replaces the link itself.
        QVERIFY(!store->parseXMLFile(XMLFileType::MONITORED_APPLICATIONS));
        fillStore();
        // The write replaces the link with a regular file and leaves the victim's size as it was.
        QVERIFY(store->writeXML(XMLFileType::MONITORED_APPLICATIONS));
        QVERIFY(!QFileInfo(dir.filePath(QStringLiteral("WatchDogTimer.data.xml"))).isSymLink());
        QCOMPARE(QFile(victim).size(), qint64(settingssamples::of(XMLFileType::MONITORED_APPLICATIONS).valid.size()));
        QVERIFY(dataFileValidates(dir, XMLFileType::MONITORED_APPLICATIONS));
    }

    void readersNeverSeeHalfAFile()
    {
        ProgramDirectory dir;
        use(dir);
        // The advanced settings start as the factory copy, and the applications file is written
        // once, so both exist before the reader starts.
        dir.write(QStringLiteral("Advanced.settings.xml"), dir.read(config(QStringLiteral("Advanced.settings.xml"))));
        fillStore();
        QVERIFY(store->writeXML(XMLFileType::MONITORED_APPLICATIONS));

        // The service, or another reader, reading while the application rewrites the files.
        ConcurrentReader reader({dir.filePath(QStringLiteral("Advanced.settings.xml")),
                                 dir.filePath(QStringLiteral("WatchDogTimer.data.xml"))});
        QList<WDTApplicationData> applications;
        // Each round adds one application and keeps the last five. It flips the watchdog flag with
        // i%2 and raises the time-out from 60 to 259, then writes both files.
        for (int i = 0; i < 200; ++i) {
            applications.append(application(QStringLiteral("app%1").arg(i), QStringLiteral("/opt/app%1").arg(i)));
            store->setXmlAppData(applications.mid(qMax(0, applications.size() - 5)));
            store->setAdvanceSetting(i % 2, 60 + i);
            QVERIFY(store->writeXML(XMLFileType::ADVANCED_SETTINGS));
            QVERIFY(store->writeXML(XMLFileType::MONITORED_APPLICATIONS));
        }
        // stop ends the reader. It must have read at least once and counted no bad read.
        QVERIFY(reader.stop());
        QVERIFY(reader.reads() > 0);
        QCOMPARE(reader.badReads(), 0);
    }
};

QTEST_GUILESS_MAIN(TestApplicationSettingsStore)
#include "tst_xmlreadwritecontroller.moc"
