// The shared settings files as the two programs meet in them: what one program's
// store writes, the other's reads, also while both rewrite the same file. The
// application's store runs in this process, the service's in a peer process of its
// own, as on a player.

#include "commandrecord.h"
#include "concurrentreader.h"
#include "programdirectory.h"
#include "settings/xmlreadwritecontroller.h"
#include "settingssamples.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using settingssamples::keyA;
using settingssamples::keyB;
using settingssamples::pair;

namespace {

const QString rebootLine = QStringLiteral("shutdown -r +1");

// The service's store in tests/helpers/servicesettingspeer.cpp, one command a line.
class ServiceStorePeer
{
public:
    ServiceStorePeer()
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(VESK_SERVICE_SETTINGS_PEER), {});
    }
    ~ServiceStorePeer()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(30000))
            process_.kill();
    }

    bool started() { return process_.waitForStarted(30000); }

    // Sends the command and returns the peer's answer.
    QByteArray call(const QByteArray &command)
    {
        send(command);
        return answer();
    }
    bool done(const QByteArray &command) { return call(command) == "ok"; }

    // For a command that runs beside this process's own work: its answer comes later.
    void send(const QByteArray &command) { process_.write(command + '\n'); }
    QByteArray answer()
    {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(120000))
                return "no answer: " + process_.errorString().toUtf8();
        }
        return process_.readLine().trimmed();
    }

    static QByteArray fileType(XML_FILE_TYPE type) { return QByteArray::number(int(type)); }
    static QByteArray text(const QString &value) { return value.toUtf8().toPercentEncoding(); }

private:
    QProcess process_;
};

} // namespace

class TestSettingsInterop : public QObject
{
    Q_OBJECT

private:
    ProgramDirectory dir;
    ServiceStorePeer service;
    data::XMLReadWriteController *application = nullptr;

    bool serviceDone(const QByteArray &command, XML_FILE_TYPE type)
    {
        return service.done(command + ' ' + ServiceStorePeer::fileType(type));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A player as installed: the application finds its own files and the advanced settings.
        dir.installFactoryCopies({QStringLiteral("Advanced.settings.xml"), QStringLiteral("WatchDogTimer.data.xml"),
                                  QStringLiteral("WatchDogApplicationXMLFormat.xml"),
                                  QStringLiteral("ServerMontoringDataFile.xml"),
                                  QStringLiteral("ServerMonitoringDataFormatFile.xml")});
        QVERIFY(service.started());
        QVERIFY(service.done("dir " + ServiceStorePeer::text(dir.path())));
        data::XMLReadWriteController::setProgramDirectory(dir.path());
        application = data::XMLReadWriteController::Inst();
    }

    void applicationReadsWhatTheServiceWrote()
    {
        QVERIFY(serviceDone("read", XMLFileType::ADVANCED_SETTINGS)); // as at the service's start
        QVERIFY(service.done("advance 1 240"));
        QVERIFY(service.done("apppath "
                             + ServiceStorePeer::text(QStringLiteral("/opt/Vesk Mävo/\x01"
                                                                     "bin"))));
        for (const char *command :
             {"set playerfailovervalue 1", "set pltdependency 1", "set drvdependency 1", "set playerfailover 1",
              "set hardwareled 1", "set servermonitor 1", "set advancedsettingcapable 0", "set alwayswdt 1",
              "set displaystate 4", "set configurationstate 6", "set configtoolstatus 0",
              "edid edid-port-1=DEL edid-port-2=XX"})
            QVERIFY2(service.done(command), command);
        QVERIFY(service.done("pairs " + keyA + ':' + keyB + ' ' + keyB + ':' + keyA));
        for (XML_FILE_TYPE type : {XMLFileType::ADVANCED_SETTINGS, XMLFileType::PLATFORM_CAPABILITY,
                                   XMLFileType::EDID_SETTINGS, XMLFileType::DEVICE_STATE, XMLFileType::PAIRING})
            QVERIFY2(serviceDone("write", type), qPrintable(settingsfiles::fileName(type)));

        CommandRecord::clear();
        application->readSettingsFiles();
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));

        const int *advanced = application->getAdvanceSetting();
        QCOMPARE(advanced[0], 1); // the factory copy's, which the service only passes on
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
        QVERIFY(application->writeXML(XMLFileType::ADVANCED_SETTINGS));

        CommandRecord::clear();
        QVERIFY(serviceDone("read", XMLFileType::ADVANCED_SETTINGS));
        QCOMPARE(service.call("advanced"), "0 0 90"); // show at start-up, watchdog enabled, timeout

        // The service rewrites the file the application wrote, and the application reads it back.
        QVERIFY(service.done("advance 1 120"));
        QVERIFY(serviceDone("write", XMLFileType::ADVANCED_SETTINGS));
        QVERIFY(application->readXML(XMLFileType::ADVANCED_SETTINGS));
        QCOMPARE(application->getAdvanceSetting()[1], 1);
        QCOMPARE(application->getAdvanceSetting()[2], 120);
        QCOMPARE(application->getAdvanceSetting()[0], 0);
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
    }

    // Both programs rewrite Advanced.settings.xml from copies read at different times:
    // each changes only its own fields, so neither erases what the other stored.
    void eachProgramRewritesOnlyItsOwnAdvancedFields()
    {
        QVERIFY(application->readXML(XMLFileType::ADVANCED_SETTINGS)); // the application's copy, read at its start
        QVERIFY(serviceDone("read", XMLFileType::ADVANCED_SETTINGS));
        QVERIFY(service.done("apppath " + ServiceStorePeer::text(QStringLiteral("/opt/vesk/current"))));
        QVERIFY(service.done("set playerfailovervalue 1"));
        QVERIFY(serviceDone("write", XMLFileType::ADVANCED_SETTINGS));

        application->setShowStartup(0);
        application->setAdvanceSetting(1, 75);
        application->setAppPath(QStringLiteral("/stale/copy"));
        application->setPlayerFailOverValue(0);
        QVERIFY(application->writeXML(XMLFileType::ADVANCED_SETTINGS));
        // The application takes the service's fields over.
        QCOMPARE(application->getAppPath(), QStringLiteral("/opt/vesk/current"));
        QCOMPARE(application->getPlayerFailOverValue(), 1);

        QVERIFY(service.done("alwaysshow 1")); // the service's copy of the show-at-start-up flag is stale
        QVERIFY(service.done("advance 1 80"));
        QVERIFY(serviceDone("write", XMLFileType::ADVANCED_SETTINGS));
        QVERIFY(service.call("advanced").startsWith("0 "));

        QDomDocument document;
        QVERIFY(document.setContent(dir.read(QStringLiteral("Advanced.settings.xml"))));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.attribute(QStringLiteral("AlwaysShow")), QStringLiteral("0"));
        QCOMPARE(root.attribute(QStringLiteral("EnableWDT")), QStringLiteral("1"));
        QCOMPARE(root.attribute(QStringLiteral("TimeOutValue")), QStringLiteral("80"));
        QCOMPARE(root.attribute(QStringLiteral("ApplicationPath")), QStringLiteral("/opt/vesk/current"));
        QCOMPARE(root.attribute(QStringLiteral("PlayerFailOverValue")), QStringLiteral("1"));
    }

    // A state file that cannot be read (a link, a folder, a pipe) is invalid to both
    // programs alike, and nothing in its place gets its mode changed.
    void unreadableStateFileIsInvalidInBothPrograms_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link") << QStringLiteral("link");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("pipe") << QStringLiteral("pipe");
    }

    void unreadableStateFileIsInvalidInBothPrograms()
    {
        QFETCH(QString, kind);
        const QString path = dir.filePath(QStringLiteral("VyxState.settings.xml"));
        const QByteArray nativePath = QFile::encodeName(path);
        const QString target = dir.filePath(QStringLiteral("elsewhere.xml"));
        dir.write(QStringLiteral("elsewhere.xml"),
                  "<VyxConfigurationSetting CurrentVyxDisplayState=\"1\" CurrentVyxState=\"6\" ConfigStatus=\"0\"/>");
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0600), 0);
        const auto place = [&] {
            if (kind == QLatin1String("link"))
                QVERIFY(QFile::link(target, path));
            else if (kind == QLatin1String("folder"))
                QCOMPARE(::mkdir(nativePath.constData(), 0750), 0);
            else
                QCOMPARE(::mkfifo(nativePath.constData(), 0600), 0);
        };
        const auto modeOf = [](const QByteArray &name) {
            struct stat info;
            return ::lstat(name.constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
        };

        QFile::remove(path); // what the service wrote before
        place();
        const mode_t before = modeOf(nativePath);
        QCOMPARE(service.call("valid " + ServiceStorePeer::fileType(XMLFileType::DEVICE_STATE)), "failed");
        QVERIFY(!application->IsSchemaValid(XMLFileType::DEVICE_STATE));
        // A start of its own: its reboot request is this row's.
        QVERIFY(service.done("dir " + ServiceStorePeer::text(dir.path())));
        CommandRecord::clear();
        service.call("read " + ServiceStorePeer::fileType(XMLFileType::DEVICE_STATE));
        QCOMPARE(modeOf(QFile::encodeName(target)), mode_t(0600));
        if (kind == QLatin1String("folder")) {
            QCOMPARE(modeOf(nativePath), before); // neither removed nor opened up
        } else {
            // Removed as any broken state file is; the reboot asked for lands within this row.
            QVERIFY(!QFileInfo(path).isSymLink() && !QFileInfo::exists(path));
            QVERIFY(CommandRecord::waitFor(rebootLine));
        }
        ::unlink(nativePath.constData());
        ::rmdir(nativePath.constData());
    }

    void bothProgramsRewritingTheAdvancedSettings()
    {
        QVERIFY(application->writeXML(XMLFileType::ADVANCED_SETTINGS));
        CommandRecord::clear();

        ConcurrentReader reader({dir.filePath(QStringLiteral("Advanced.settings.xml"))});
        // The service writes from its process while the application writes from its GUI thread.
        service.send("rewrite 200 100");
        int applicationFailures = 0;
        for (int i = 0; i < 200; ++i) {
            application->setAdvanceSetting(0, 200 + i);
            if (!application->writeXML(XMLFileType::ADVANCED_SETTINGS))
                ++applicationFailures;
        }
        QCOMPARE(service.answer(), "ok");
        QVERIFY(reader.stop());

        QVERIFY(reader.reads() > 0);
        QCOMPARE(reader.badReads(), 0);
        QCOMPARE(applicationFailures, 0);
        QVERIFY(!CommandRecord::recordedOnceDone(rebootLine));
        QVERIFY(application->readXML(XMLFileType::ADVANCED_SETTINGS));
        QVERIFY(serviceDone("read", XMLFileType::ADVANCED_SETTINGS));
    }
};

QTEST_GUILESS_MAIN(TestSettingsInterop)
#include "tst_settingsinterop.moc"
