// The shared settings files as the two programs meet in them: what one program's
// store writes, the other's reads, also while both rewrite the same file.

#include "commandrecord.h"
#include "concurrentreader.h"
#include "programdirectory.h"
#include "settingssamples.h"
#include "settings/schemavalidator.h"
#include "settings/xmlreadwritecontroller.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QThread>
#include <QtTest>

using settingssamples::keyA;
using settingssamples::keyB;
using settingssamples::pair;

namespace {

const QString rebootLine = QStringLiteral("shutdown -r +1");

} // namespace

class TestSettingsInterop : public QObject
{
    Q_OBJECT

private:
    ProgramDirectory dir;
    dataB::XMLReadWriteControllerbase *service = dataB::XMLReadWriteControllerbase::Inst();
    data::XMLReadWriteController *application = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // A player as installed: the application finds its own files and the advanced settings.
        dir.installFactoryCopies({QStringLiteral("Advanced.settings.xml"), QStringLiteral("WatchDogTimer.data.xml"),
                                  QStringLiteral("WatchDogApplicationXMLFormat.xml"),
                                  QStringLiteral("ServerMontoringDataFile.xml"),
                                  QStringLiteral("ServerMonitoringDataFormatFile.xml")});
        service->setProgramDirectory(dir.path());
        data::XMLReadWriteController::setProgramDirectory(dir.path());
        application = data::XMLReadWriteController::Inst();
    }

    void applicationReadsWhatTheServiceWrote()
    {
        QVERIFY(service->readXML(XMLFileType::ADVANCED_SETTINGS));  // as at the service's start
        service->setAdvanceSetting(1, 240);
        service->setAppPath(QStringLiteral("/opt/Vesk Mävo/\x01" "bin"));
        service->setPlayerFailOverValue(1);
        service->setPltDependencySetting(1);
        service->setDrvDependencySetting(1);
        service->setPlayerFailoverSetting(1);
        service->setHardwareLEDSupportSetting(1);
        service->setServerMonitorCapable(1);
        service->setAdvancedSettingCapable(0);
        service->setAlwaysWdtCapable(1);
        service->setVyxDisplayState(4);
        service->setVyxCurrentConfigurationState(6);
        service->setConfigToolStatus(0);
        service->setEDIDInfo({{"edid-port-1", "DEL"}, {"edid-port-2", "XX"}});
        service->setConfiguredVYXKeysInfoList({pair(keyA, keyB), pair(keyB, keyA)});
        for (XML_FILE_TYPE type : {XMLFileType::ADVANCED_SETTINGS, XMLFileType::PLATFORM_CAPABILITY,
                                   XMLFileType::EDID_SETTINGS, XMLFileType::DEVICE_STATE, XMLFileType::PAIRING})
            QVERIFY2(service->writeXML(type), qPrintable(settingsfiles::fileName(type)));

        CommandRecord::clear();
        application->readSettingsFiles();
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));

        const int *advanced = application->getAdvanceSetting();
        QCOMPARE(advanced[0], 1);  // the factory copy's, which the service only passes on
        QCOMPARE(advanced[1], 1);
        QCOMPARE(advanced[2], 240);
        QCOMPARE(application->getAppPath(), QStringLiteral("/opt/Vesk Mävo/bin"));
        QCOMPARE(application->getPlayerFailOverValue(), 1);
        QCOMPARE(application->getPltDependencySetting(), 1);
        QCOMPARE(application->getDrvDependencySetting(), 1);
        QCOMPARE(application->getPlayerFailoverSettings(), 1);
        QCOMPARE(application->getIsHardwareLEDSupport(), 1);
        QCOMPARE(application->getIsServerMonitorSupport(), 1);
        QCOMPARE(application->getAdvanceSettingSupport(), 0);
        QCOMPARE(application->getAlwaysWDTEnable(), 1);
        QCOMPARE(application->getDisplayMessage(), 4);
        QCOMPARE(application->getCurrentState(), 6);
        QCOMPARE(application->getConfigToolState(), 0);
        QCOMPARE(application->getEdidMap(),
                 (QMap<QByteArray, QByteArray>{{"edid-port-1", "DEL"}, {"edid-port-2", "XX"}}));
        const QList<PairedInfoStruct> pairs = application->getConfiguredPairedInfoSaved();
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(pairs.at(0).selfKey(), keyA);
        QCOMPARE(pairs.at(0).pairedKey(), keyB);
        QCOMPARE(pairs.at(1).selfKey(), keyB);
        QCOMPARE(pairs.at(1).pairedKey(), keyA);
    }

    void serviceReadsWhatTheApplicationWrote()
    {
        QVERIFY(application->readXML(XMLFileType::ADVANCED_SETTINGS));
        application->setShowStartup(0);
        application->setAdvanceSetting(0, 90);
        application->setAppPath(QStringLiteral("/home/user/Vesk \"Mavo\" <&>\x1b"));
        application->setPlayerFailOverValue(0);
        QVERIFY(application->writeXML(XMLFileType::ADVANCED_SETTINGS));

        CommandRecord::clear();
        QVERIFY(service->readXML(XMLFileType::ADVANCED_SETTINGS));
        const dataB::AdvancedSettingValues advanced = service->getAdvanceSettingCopy();
        QCOMPARE(advanced.alwaysShow, 0);
        QCOMPARE(advanced.enableWdt, 0);
        QCOMPARE(advanced.timeout, 90);
        QCOMPARE(service->getAppPath(), QStringLiteral("/home/user/Vesk \"Mavo\" <&>"));
        QCOMPARE(service->getPlayerFailOverValue(), 0);

        // The service rewrites the file the application wrote, and the application reads it back.
        service->setAdvanceSetting(1, 120);
        QVERIFY(service->writeXML(XMLFileType::ADVANCED_SETTINGS));
        QVERIFY(application->readXML(XMLFileType::ADVANCED_SETTINGS));
        QCOMPARE(application->getAdvanceSetting()[1], 1);
        QCOMPARE(application->getAdvanceSetting()[2], 120);
        QCOMPARE(application->getAdvanceSetting()[0], 0);
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
    }

    void bothProgramsRewritingTheAdvancedSettings()
    {
        QVERIFY(application->writeXML(XMLFileType::ADVANCED_SETTINGS));
        CommandRecord::clear();

        ConcurrentReader reader({dir.filePath(QStringLiteral("Advanced.settings.xml"))});
        // The service's writes come from its own threads; the application's from its GUI thread.
        QThread *serviceWriter = QThread::create([&] {
            for (int i = 0; i < 200; ++i) {
                service->setAdvanceSetting(1, 100 + i);
                service->writeXML(XMLFileType::ADVANCED_SETTINGS);
            }
        });
        serviceWriter->start();
        int applicationFailures = 0;
        for (int i = 0; i < 200; ++i) {
            application->setAdvanceSetting(0, 200 + i);
            if (!application->writeXML(XMLFileType::ADVANCED_SETTINGS))
                ++applicationFailures;
        }
        QVERIFY(serviceWriter->wait(60000));
        QVERIFY(reader.stop());
        delete serviceWriter;

        QVERIFY(reader.reads() > 0);
        QCOMPARE(reader.badReads(), 0);
        QCOMPARE(applicationFailures, 0);
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
        QVERIFY(application->readXML(XMLFileType::ADVANCED_SETTINGS));
        QVERIFY(service->readXML(XMLFileType::ADVANCED_SETTINGS));
    }
};

QTEST_GUILESS_MAIN(TestSettingsInterop)
#include "tst_settingsinterop.moc"
