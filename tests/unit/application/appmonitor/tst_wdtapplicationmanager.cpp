// The application manager: every change and every state change ends in the
// monitored-applications file and a published list; nothing happens without a monitor.

#include "appmonitortesting.h"
#include "messagecapture.h"
#include "patience.h"
#include "settings/xmlfiletype.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>

using namespace appmonitortesting;
using appMonitor::WDTApplicationData;
using appMonitor::WDTApplicationManager;

using ApplicationList = QList<WDTApplicationData>;

namespace {

// "name state" of each entry of the monitored-applications file, in file order.
QStringList savedEntries(const ProgramDirectory &dir)
{
    // If the file cannot be parsed the document stays empty and no entries are returned.
    QDomDocument document;
    document.setContent(dir.read(settingsfiles::fileName(XMLFileType::MONITORED_APPLICATIONS)));
    QStringList entries;
    for (QDomElement entry = document.documentElement().firstChildElement(QStringLiteral("WdtApplication"));
         !entry.isNull(); entry = entry.nextSiblingElement(QStringLiteral("WdtApplication")))
        entries << entry.firstChildElement(QStringLiteral("Name")).text() + QLatin1Char(' ')
                       + entry.firstChildElement(QStringLiteral("State")).text();
    return entries;
}

QStringList namesOf(const ApplicationList &applications)
{
    QStringList names;
    for (const WDTApplicationData &application : applications)
        names << application.getName();
    return names;
}

ApplicationList lastList(const QSignalSpy &spy)
{
    // Gives the list argument of the most recent publication, or an empty list when nothing has
    // been published.
    return spy.isEmpty() ? ApplicationList() : spy.last().at(0).value<ApplicationList>();
}

} // namespace

class TestWdtApplicationManager : public QObject
{
    Q_OBJECT

private:
    ProgramDirectory programDirectory;
    WDTApplicationManager *manager = nullptr;
    std::unique_ptr<AttachedMonitor> monitor;

    // Each call replaces the monitor with one that starts from the given records; cleanup drops it
    // after each test.
    void attach(const QList<Wdt_Application> &records) { monitor = std::make_unique<AttachedMonitor>(records); }

private Q_SLOTS:
    void initTestCase()
    {
        useStoreIn(programDirectory);
        manager = WDTApplicationManager::Inst();
    }

    void cleanup() { monitor.reset(); }

    void doesNothingWithoutAMonitor()
    {
        // The raw file bytes are kept so the test can check that nothing was written.
        const QByteArray before = programDirectory.read(settingsfiles::fileName(XMLFileType::MONITORED_APPLICATIONS));
        QSignalSpy published(manager, &WDTApplicationManager::notifySetAppMonitorListData);
        manager->getApplist();
        manager->updateApplicationData(WDTApplicationData(QStringLiteral("player"), QStringLiteral("/opt")));
        manager->removeApplicationData(WDTApplicationData(QStringLiteral("player"), QStringLiteral("/opt")));
        manager->stopMonitoringAll(0);
        WDTApplicationManager::StateChange();
        // The wait gives queued work time to run, so a late publication or save would still be
        // seen.
        QTest::qWait(100);
        QCOMPARE(published.count(), 0);
        QCOMPARE(programDirectory.read(settingsfiles::fileName(XMLFileType::MONITORED_APPLICATIONS)), before);
    }

    void publishesAndSavesEveryChange()
    {
        attach({record(QStringLiteral("kiosk"), QStringLiteral("/opt/kiosk")),
                record(QStringLiteral("player"), QStringLiteral("/opt/player"))});
        QSignalSpy published(manager, &WDTApplicationManager::notifySetAppMonitorListData);

        // getApplist both publishes the list and saves it, with entries in record order.
        manager->getApplist();
        QCOMPARE(namesOf(lastList(published)), (QStringList{"kiosk", "player"}));
        QCOMPARE(savedEntries(programDirectory).size(), 2);

        WDTApplicationData added(QStringLiteral("signage"), QStringLiteral("/usr/bin"));
        added.setTimeOutValue(120);
        // An application with a new name is added at the end, keeping its time-out and path.
        manager->updateApplicationData(added);
        QCOMPARE(namesOf(lastList(published)), (QStringList{"kiosk", "player", "signage"}));
        QCOMPARE(lastList(published).last().getTimeOutValue(), 120);
        QCOMPARE(lastList(published).last().getPath(), QStringLiteral("/usr/bin"));

        // The name decides: the same name changes the application.
        added.setTimeOutValue(200);
        manager->updateApplicationData(added);
        QCOMPARE(lastList(published).size(), 3);
        QCOMPARE(lastList(published).last().getTimeOutValue(), 200);

        // Removal matches by name only: the empty path still removes kiosk.
        manager->removeApplicationData(WDTApplicationData(QStringLiteral("kiosk"), QString()));
        QCOMPARE(namesOf(lastList(published)), (QStringList{"player", "signage"}));
        QCOMPARE(savedEntries(programDirectory).size(), 2);
    }

    void removingTheLastApplicationSavesAnEmptyList()
    {
        attach({record(QStringLiteral("player"), QStringLiteral("/opt/player"))});
        QSignalSpy published(manager, &WDTApplicationManager::notifySetAppMonitorListData);
        manager->removeApplicationData(WDTApplicationData(QStringLiteral("player"), QString()));
        QCOMPARE(published.count(), 1);
        QVERIFY(lastList(published).isEmpty());
        QVERIFY(savedEntries(programDirectory).isEmpty());
        // An empty list is still written as a file with its ArrayOfWdtApplication root element and
        // no entries.
        QVERIFY(programDirectory.read(settingsfiles::fileName(XMLFileType::MONITORED_APPLICATIONS))
                    .contains("ArrayOfWdtApplication"));
    }

    void anEmptyListIsPublishedAtStart()
    {
        attach({});
        QSignalSpy published(manager, &WDTApplicationManager::notifySetAppMonitorListData);
        manager->getApplist();
        QCOMPARE(published.count(), 1);
        QVERIFY(lastList(published).isEmpty());
    }

    void stateChangesFoundByTheProbesArePublished()
    {
        Wdt_Application absent = record(MonitoredProgram::unique(), QStringLiteral("/opt"));
        // The record says the program is running; the test expects the checks to find it not
        // running and to publish and save that state without any call from the test.
        absent.State = absent.PreviousState = RUNNING;
        attach({absent});
        QSignalSpy published(manager, &WDTApplicationManager::notifySetAppMonitorListData);
        // Other publications (of the list as it was) may come first; the probe's change follows.
        QTRY_VERIFY_WITH_TIMEOUT(!published.isEmpty() && lastList(published).at(0).getState() == NOT_RUNNING,
                                 patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(savedEntries(programDirectory),
                                  QStringList{QString::fromUtf8(absent.Name) + QStringLiteral(" NOT_RUNNING")},
                                  patience::busyMachineMs);
    }

    void stopMonitoringAllPublishesTheNewStates()
    {
        attach({record(QStringLiteral("kiosk"), QStringLiteral("/opt/kiosk")),
                record(QStringLiteral("player"), QStringLiteral("/opt/player"))});
        QSignalSpy published(manager, &WDTApplicationManager::notifySetAppMonitorListData);
        // Every application ends NOT_MONITORING with monitoring off, in both the published list
        // and the file.
        manager->stopMonitoringAll(0);
        QVERIFY(!published.isEmpty());
        for (const WDTApplicationData &application : lastList(published)) {
            QCOMPARE(application.getState(), NOT_MONITORING);
            QCOMPARE(application.getMonitoringEnabled(), false);
        }
        QCOMPARE(savedEntries(programDirectory), (QStringList{"kiosk NOT_MONITORING", "player NOT_MONITORING"}));
    }

    void logsTheThresholdAsTheRestartCount()
    {
        // The fourth record argument, 4, is expected in the log as the restart count, followed by
        // an END line.
        attach({record(QStringLiteral("player"), QStringLiteral("/opt/player"), 90, 4)});
        const MessageCapture log;
        manager->getApplist();
        const QString expected = QStringLiteral(
            "Application Name player Application Monitoring Status : true "
            "Application LED Monitoring Status : true Application TimeoutValue : 90 "
            "Application Restart Count : 4");
        QVERIFY(log.messages(QtInfoMsg).contains(expected));
        QVERIFY(log.messages(QtInfoMsg).contains(QStringLiteral("END")));
    }

    void logCallback_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("type");
        // Levels 1, 2 and 4 are expected to be logged as warning, critical and info messages.
        QTest::newRow("warning") << 1 << int(QtWarningMsg);
        QTest::newRow("critical") << 2 << int(QtCriticalMsg);
        QTest::newRow("info") << 4 << int(QtInfoMsg);
    }

    void logCallback()
    {
        QFETCH(int, level);
        QFETCH(int, type);
        const MessageCapture log;
        WDTApplicationManager::LogginxgHandler(MsgType(level), "%d", 7);
        QCOMPARE(log.messages(), QStringList{QStringLiteral("7")});
        QCOMPARE(log.messages(QtMsgType(type)), QStringList{QStringLiteral("7")});
    }

    void logCallbackIgnoresOtherLevelsAndCutsLongTexts()
    {
        const MessageCapture log;
        // Levels the enumeration can hold without a name of their own.
        WDTApplicationManager::LogginxgHandler(MsgType(0), "%d", 7);
        WDTApplicationManager::LogginxgHandler(MsgType(5), "%d", 7);
        QVERIFY(log.messages().isEmpty());
        const QByteArray longText(2000, 'x');
        // The formatted text is expected to be cut to 1051 characters, so the trailing "!" is
        // lost.
        WDTApplicationManager::LogginxgHandler(MSG_INFO, "%s!", longText.constData());
        QCOMPARE(log.messages(), QStringList{QString(1051, QLatin1Char('x'))});
    }
};

QTEST_GUILESS_MAIN(TestWdtApplicationManager)
#include "tst_wdtapplicationmanager.moc"
