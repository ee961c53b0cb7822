// Monitor, manager and table wired as the main controller wires them: the table
// and the settings file follow additions and removals, and the port LED
// follows the state of the servers routed over it. Servers on loopback inside
// the test's own network namespace; "lo" stands in as LAN#1.

#include "loopbackhttpserver.h"
#include "patience.h"
#include "privatenetwork.h"
#include "servermonitor/servermonitormanager.h"
#include "servermonitor/servermonitortablemodel.h"
#include "servermonitorfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace serverMonitor;
using serverMonitorModel::ServerMonitorTableModel;

namespace {

constexpr int lan1Led = 118;

// The colour last requested for the LED byte, -1 before any request.
int lastColour(const QSignalSpy &requests, int ledByte)
{
    int colour = -1;
    for (const QList<QVariant> &request : requests) {
        if (request.at(1).toInt() == ledByte)
            colour = request.at(0).toInt();
    }
    return colour;
}

QStringList rows(const ServerMonitorTableModel &model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.data(model.index(row, 0)).toStringList().join(QLatin1Char('/')) + QLatin1Char(' ')
                     + model.data(model.index(row, 3)).toString();
    return shown;
}

} // namespace

class TestServerLedFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        fixture.plugIn();
        monitor = fixture.startMonitor();
        ServerMonitorManager *manager = ServerMonitorManager::Inst();
        manager->setServerMonitor(monitor.get());
        model = std::make_unique<ServerMonitorTableModel>(0, 4);
        QVERIFY(connect(manager, SIGNAL(notifySetServerMonitorListData(QList<ServerMonitorStruct>)), model.get(),
                        SLOT(updateServerList(QList<ServerMonitorStruct>))));
        QVERIFY(connect(manager, SIGNAL(signalNetworkLEDStatusChanged(QList<ServerMonitorStruct>)), model.get(),
                        SLOT(slotNetworkLEDStatusChanged(QList<ServerMonitorStruct>))));
        model->init();
    }

    void cleanup()
    {
        ServerMonitorManager::Inst()->setServerMonitor(nullptr);
        ServerMonitorFixture::stopMonitor(monitor);
        model.reset();
    }

    void portLedFollowsTheServers()
    {
        QSignalSpy requests(model.get(), &ServerMonitorTableModel::notifyNewInvokeLedWMICall);
        LoopbackHttpServer http(200);
        const QString reachable = QStringLiteral("http://127.0.0.1:%1/ok").arg(http.port());
        const QString unreachable = QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpServer::unusedPort());

        model->onServerAdded(reachable, 30);
        QTRY_COMPARE_WITH_TIMEOUT(rows(*model), QStringList{reachable + "/CONFIRMED LAN#1"}, patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(lastColour(requests, lan1Led), 2, patience::busyMachineMs);

        model->onServerAdded(unreachable, 30);
        QTRY_COMPARE_WITH_TIMEOUT(rows(*model),
                                  (QStringList{reachable + "/CONFIRMED LAN#1", unreachable + "/NOT_CONFIRMED LAN#1"}),
                                  patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(lastColour(requests, lan1Led), 3, patience::busyMachineMs);

        model->removeServer(0);
        QTRY_COMPARE_WITH_TIMEOUT(lastColour(requests, lan1Led), 1, patience::busyMachineMs);
        QCOMPARE(rows(*model), QStringList{unreachable + "/NOT_CONFIRMED LAN#1"});
        const QByteArray file = fixture.directory().read("ServerMontoringDataFile.xml");
        QVERIFY(file.contains(unreachable.toUtf8()));
        QVERIFY(!file.contains(reachable.toUtf8()));

        // A pass that had started before the cable came out still names LAN#1:
        // then 0 is followed by the server's colour again, so only the 0 is certain.
        const qsizetype beforeUnplug = requests.size();
        fixture.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(requests.mid(beforeUnplug).contains(QVariantList{0, lan1Led, 102}),
                                 patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(rows(*model), QStringList{unreachable + "/NOT_CONFIRMED "}, patience::busyMachineMs);

        fixture.plugIn();
        QTRY_COMPARE_WITH_TIMEOUT(rows(*model), QStringList{unreachable + "/NOT_CONFIRMED LAN#1"},
                                  patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(lastColour(requests, lan1Led), 1, patience::busyMachineMs);

        for (const QList<QVariant> &request : std::as_const(requests))
            QCOMPARE(request.at(2).toInt(), 102);
    }

    // Fifteen servers added in one go (within a second): each keeps its own
    // key, all are checked, and removing one row leaves the other fourteen.
    void fifteenServers()
    {
        LoopbackHttpServer http(200);
        QStringList names;
        for (int i = 0; i < 15; ++i) {
            names << (i % 2 ? QStringLiteral("http://127.0.0.1:%1/%2").arg(http.port()).arg(i)
                            : QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpServer::unusedPort()));
            model->onServerAdded(names.last(), 30);
        }
        QCOMPARE(ServerMonitorManager::Inst()->getNumServerAdded(), 15);
        QTRY_VERIFY_WITH_TIMEOUT(rows(*model).filter("/CONFIRMED LAN#1").size() == 7
                                     && rows(*model).filter("/NOT_CONFIRMED LAN#1").size() == 8,
                                 15000);

        model->removeServer(7);
        names.removeAt(7);
        QStringList left;
        for (const ServerMonitorStruct &server : monitor->getAddedServerList())
            left << server.serverName;
        QCOMPARE(left, names);
        QCOMPARE(ServerMonitorManager::Inst()->getNumServerAdded(), 14);
    }

private:
    ServerMonitorFixture fixture;
    std::unique_ptr<ServerMonitor> monitor;
    std::unique_ptr<ServerMonitorTableModel> model;
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestServerLedFlow)
#include "tst_serverledflow.moc"
