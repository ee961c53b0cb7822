// The service's settings store against real files and the installed schemas.

#include "commandrecord.h"
#include "concurrentreader.h"
#include "programdirectory.h"
#include "recoverytable.h"
#include "settingssamples.h"
#include "settings/schemavalidator.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QDomDocument>
#include <QThread>
#include <QtTest>


using dataB::XMLReadWriteControllerbase;
using settingssamples::keyA;
using settingssamples::keyB;
using settingssamples::pair;

namespace {

const QString rebootLine = QStringLiteral("shutdown -r +1");

bool validates(const ProgramDirectory &dir, XML_FILE_TYPE type)
{
    return schemavalidator::validate(dir.read(settingsfiles::fileName(type)),
                                     settingsfiles::schemaPath(dir.path(), type))
           == schemavalidator::Result::Valid;
}

} // namespace

class TestServiceSettingsStore : public QObject
{
    Q_OBJECT

private:
    XMLReadWriteControllerbase *store = XMLReadWriteControllerbase::Inst();

    void fillStore()
    {
        store->setEDIDInfo({{"edid-one", "DEL"}, {"edid-two", "XX"}});
        store->setConfiguredVYXKeysInfoList({pair(keyA, keyB)});
        store->setVyxDisplayState(1);
        store->setVyxCurrentConfigurationState(5);
        store->setConfigToolStatus(1);
    }

private Q_SLOTS:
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
        for (const Row &row : rows)
            recoverytable::addRows(row.type, settingsfiles::fileName(row.type), row.state, row.read, row.write);
    }

    void recoveryTable()
    {
        const recoverytable::Case row = recoverytable::currentCase();
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        fillStore();
        const settingssamples::Sample sample = settingssamples::of(row.type);
        const QByteArray original = recoverytable::prepare(dir, row, sample.valid, sample.invalid);

        CommandRecord::clear();
        QCOMPARE(row.write ? store->writeXML(row.type) : store->readXML(row.type), row.outcome.result);
        recoverytable::verifyAfter(dir, row, original, settingsfiles::schemaPath(dir.path(), row.type));
        recoverytable::verifyReboot(row.outcome.reboot);
    }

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

    void noRebootLoopWhenTheSchemaIsMissing()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        dir.remove(QStringLiteral("config/advanced-settings-schema-definition.xsd"));
        dir.write(QStringLiteral("Advanced.settings.xml"), settingssamples::of(XMLFileType::ADVANCED_SETTINGS).valid);

        CommandRecord::clear();
        QVERIFY(!store->readXML(XMLFileType::ADVANCED_SETTINGS));  // counts as invalid: factory copy restored
        QVERIFY(CommandRecord::waitFor(rebootLine));

        // The next start finds the factory copy already in place: nothing changes, nothing to reboot for.
        CommandRecord::clear();
        QVERIFY(!store->readXML(XMLFileType::ADVANCED_SETTINGS));
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
    }

    void writersValidateAndReadBack()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        dir.write(QStringLiteral("Advanced.settings.xml"), dir.read(QStringLiteral("config/Advanced.settings.xml")));
        QVERIFY(store->readXML(XMLFileType::ADVANCED_SETTINGS));
        store->setAdvanceSetting(0, 45);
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

        for (XML_FILE_TYPE type : {XMLFileType::ADVANCED_SETTINGS, XMLFileType::PLATFORM_CAPABILITY,
                                   XMLFileType::EDID_SETTINGS, XMLFileType::DEVICE_STATE, XMLFileType::PAIRING}) {
            QVERIFY2(store->writeXML(type), qPrintable(settingsfiles::fileName(type)));
            QVERIFY2(validates(dir, type), qPrintable(settingsfiles::fileName(type)));
        }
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
        for (XML_FILE_TYPE type : {XMLFileType::ADVANCED_SETTINGS, XMLFileType::PLATFORM_CAPABILITY,
                                   XMLFileType::EDID_SETTINGS, XMLFileType::DEVICE_STATE, XMLFileType::PAIRING})
            QVERIFY2(store->readXML(type), qPrintable(settingsfiles::fileName(type)));

        const dataB::AdvancedSettingValues advanced = store->getAdvanceSettingCopy();
        QCOMPARE(advanced.alwaysShow, 1);  // from the factory copy; only reading changes it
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
        QCOMPARE(pairs.first().ip, 0u);
        QCOMPARE(pairs.first().status, 0);
    }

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

    void emptyListsOnWrite()
    {
        ProgramDirectory dir;
        store->setProgramDirectory(dir.path());
        fillStore();
        QVERIFY(store->writeXML(XMLFileType::PAIRING));
        store->setConfiguredVYXKeysInfoList({});
        QVERIFY(!store->writeXML(XMLFileType::PAIRING));
        QVERIFY(!dir.exists(QStringLiteral("PairedInfoDetails.xml")));

        store->setEDIDInfo({});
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
                  "<ConfiguredVYXKeysDetails><PairedVYXsDetailTag SelfVyxKey=\"" + keyA + "EXTRA\" PairedVYXKey=\"short\"/>"
                  "<PairedVYXsDetailTag SelfVyxKey=\"" + keyB + "\" PairedVYXKey=\"" + keyA + "\"/>"
                  "</ConfiguredVYXKeysDetails>");
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        const QList<PairedInfoStruct> pairs = store->getConfiguredPairedInfoSaved();
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(pairs.at(0).selfKey(), keyA);
        QCOMPARE(pairs.at(0).pairedKey(), QByteArray("short"));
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
        QVERIFY(stateWriter->wait(60000));
        QVERIFY(pairWriter->wait(60000));
        QVERIFY(reader.stop());
        delete stateWriter;
        delete pairWriter;

        QVERIFY(reader.reads() > 0);
        QCOMPARE(reader.badReads(), 0);
        QVERIFY(validates(dir, XMLFileType::DEVICE_STATE));
        QVERIFY(validates(dir, XMLFileType::PAIRING));
        QVERIFY(store->readXML(XMLFileType::PAIRING));
        QCOMPARE(store->getConfiguredPairedInfoSaved().first().selfKey(), keyA);  // the last write (i = 299)
    }
};

QTEST_GUILESS_MAIN(TestServiceSettingsStore)
#include "tst_xmlreadwritecontrollerbase.moc"
