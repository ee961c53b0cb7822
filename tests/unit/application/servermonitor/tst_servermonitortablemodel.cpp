// The server table model: what the table shows, the user's edits, and the
// network-port LED requests as the links and the servers change.

#include "networkmonitor/networkmonitor.h"
#include "servermonitor/servermonitormanager.h"
#include "servermonitor/servermonitortablemodel.h"
#include "servermonitorfixture.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace serverMonitor;
using serverMonitorModel::ServerMonitorTableModel;

namespace {

// Tests ServerMonitorTableModel on its own and, through ManagedTable, wired to the manager
// singleton and a running monitor, which is how user edits reach the rows. The helpers build
// servers from short "port:state" text, set the fixture's ports from letters, and flatten the LED
// request spy into "colour@byte" strings. In ledPasses the passes of one data row run in order
// against the same model, so each pass also checks what the model remembers from earlier passes,
// such as requests it already sent.
ServerMonitorStruct routed(const QString &port, SERVER_STATE state, const QString &name = QStringLiteral("s"))
{
    ServerMonitorStruct server = ServerMonitorFixture::server(name);
    server.routePort = port;
    server.state = state;
    return server;
}

// The three ports as letters: "1" LAN#1, "2" LAN#2, "W" wireless.
interfacefeed::Interfaces portsUp(const QString &letters)
{
    using namespace interfacefeed;
    // With both wired interfaces listed, the lower index is LAN#2; one that is not running is absent.
    const auto flags = [&letters](char letter) {
        // A letter that is absent gives upNotRunning, which leaves that interface out of the
        // running ports.
        return letters.contains(QLatin1Char(letter)) ? active : upNotRunning;
    };
    // enp2s0 has the lower index, so its flag comes from the letter '2' and it stands for LAN#2.
    return {ethernet("enp2s0", 2, {"10.0.0.2"}, flags('2')), ethernet("enp3s0", 3, {"10.0.0.3"}, flags('1')),
            wifi("wlp4s0", 4, {"172.16.0.4"}, flags('W'))};
}

// "LAN#1:C LAN#2:N :M" -> servers with that port and state (C confirmed, N not, M not monitored).
QList<ServerMonitorStruct> serversOf(const QString &text)
{
    QList<ServerMonitorStruct> servers;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString port = item.section(QLatin1Char(':'), 0, 0);
        // Each item needs a state letter after its colon; ":M" gives an empty port.
        const QChar state = item.section(QLatin1Char(':'), 1, 1).at(0);
        servers << routed(port, state == QLatin1Char('C')   ? CONFIRMED
                                : state == QLatin1Char('N') ? NOT_CONFIRMED
                                                            : SERVER_NOT_MONITORING);
    }
    return servers;
}

QString requestsOf(QSignalSpy &spy)
{
    QStringList requests;
    for (const QList<QVariant> &request : std::as_const(spy)) {
        // Each request is written as argument 0 @ argument 1. A third argument other than 102 is
        // appended, so an unexpected method shows up in the compared string.
        requests << QStringLiteral("%1@%2").arg(request.at(0).toInt()).arg(request.at(1).toInt());
        if (request.at(2).toInt() != 102)
            requests << QStringLiteral("method %1").arg(request.at(2).toInt());
    }
    // Clearing the spy means each pass compares only the requests it caused.
    spy.clear();
    return requests.join(QLatin1Char(' '));
}

QStringList addressColumn(const ServerMonitorTableModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.data(model.index(row, 0)).toStringList().join(QLatin1Char('/'));
    return rows;
}

// A table fed by the manager's list, the manager serving a running monitor: as the window wires them.
struct ManagedTable {
    // Wired the way the window wires them: the model takes every list the manager publishes. The
    // destructor undoes this in reverse, detaching the monitor before stopping it.
    explicit ManagedTable(ServerMonitorFixture &fixture)
        : monitor(fixture.startMonitor({}, ServerMonitorFixture::idleTiming()))
    {
        manager->setServerMonitor(monitor.get());
        QObject::connect(manager, &ServerMonitorManager::notifySetServerMonitorListData, &model,
                         &ServerMonitorTableModel::updateServerList);
    }
    ~ManagedTable()
    {
        manager->setServerMonitor(nullptr);
        ServerMonitorFixture::stopMonitor(monitor);
    }
    ServerMonitorManager *manager = ServerMonitorManager::Inst();
    std::unique_ptr<serverMonitor::ServerMonitor> monitor;
    ServerMonitorTableModel model{0, 4};
};

} // namespace

class TestServerMonitorTableModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so each one starts from the fixture's unplugged ports.
    void init() { fixture.unplug(); }

    void headers()
    {
        ServerMonitorTableModel model(0, 4);
        const QStringList texts{"Remote Server Address", "Monitor This Server", "Refresh Interval(seconds)",
                                "Corresponding LED"};
        for (int section = 0; section < 4; ++section)
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), texts.at(section));
        // A section past the fourth, the vertical header and roles other than display all give an
        // invalid QVariant.
        QVERIFY(!model.headerData(4, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    void rowsShown()
    {
        ServerMonitorTableModel model(0, 4);
        ServerMonitorStruct odd = routed(QString(), SERVER_STATE(5), QStringLiteral("odd"));
        odd.monitoringEnabled = false;
        // The padded name is shown trimmed. The out-of-range state 5 gives an empty state part,
        // "odd/".
        model.updateServerList({routed("LAN#2", CONFIRMED, "  www.example.com "), routed("", NOT_CONFIRMED, "b"),
                                routed("", SERVER_NOT_MONITORING, "c"), odd});
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(addressColumn(model),
                 (QStringList{"www.example.com/CONFIRMED", "b/NOT_CONFIRMED", "c/SERVER_NOT_MONITORING", "odd/"}));
        QCOMPARE(model.data(model.index(0, 1)), QVariant(true));
        QCOMPARE(model.data(model.index(3, 1)), QVariant(false));
        // 60 is the interval ServerMonitorFixture::server gives when only a name is passed.
        QCOMPARE(model.data(model.index(0, 2)), QVariant(60));
        QCOMPARE(model.data(model.index(0, 3)), QVariant(QStringLiteral("LAN#2")));
        QCOMPARE(model.data(model.index(0, 0), Qt::EditRole), QVariant(QString()));
        // An out-of-range row gives an empty string rather than an invalid QVariant.
        QCOMPARE(model.data(model.index(7, 0)), QVariant(QString()));

        // In Qt's flag values, 33 is ItemIsSelectable|ItemIsEnabled; the monitoring column's 49
        // adds ItemIsUserCheckable.
        QCOMPARE(int(model.flags(model.index(0, 0))), 33);
        QCOMPARE(int(model.flags(model.index(0, 1))), 49);
        QCOMPARE(int(model.flags(model.index(0, 2))), 33);
        QCOMPARE(int(model.flags(model.index(0, 3))), 33);

        model.updateServerList({});
        QCOMPARE(model.rowCount(), 0);
    }

    // Add, edit and remove run through the manager and the monitor; the
    // manager's list decides what the rows show.
    void userChanges()
    {
        ManagedTable table(fixture);
        ServerMonitorManager *manager = table.manager;
        ServerMonitor *monitor = table.monitor.get();
        ServerMonitorTableModel &model = table.model;

        // Rows are not added directly; they appear when the manager publishes its updated list.
        model.onServerAdded("www.example.com", 30);
        model.onServerAdded("10.0.0.5:8080", 45);
        QCOMPARE(addressColumn(model), (QStringList{"www.example.com/NOT_CONFIRMED", "10.0.0.5:8080/NOT_CONFIRMED"}));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The interval lives in the row only until the manager's list, published at once, replaces it.
        QVERIFY(model.setData(model.index(1, 2), 999));
        // setData accepted 999, but the list the manager published at once restored the monitor's
        // 45.
        QCOMPARE(model.data(model.index(1, 2)), QVariant(45));
        QVERIFY(model.setData(model.index(0, 1), false));
        QCOMPARE(addressColumn(model).at(0), QStringLiteral("www.example.com/SERVER_NOT_MONITORING"));
        QVERIFY(!monitor->getAddedServerList().at(0).monitoringEnabled);
        // An edit of the address column with the display role is accepted. Column 4 and row 5 are
        // outside the table and are refused.
        QVERIFY(model.setData(model.index(0, 0), QStringLiteral("ignored"), Qt::DisplayRole));
        QVERIFY(!model.setData(model.index(0, 4), 1));
        QVERIFY(!model.setData(model.index(5, 1), true));
        QVERIFY(changed.count() >= 3);

        // The expected message must match exactly, including the double space.
        QTest::ignoreMessage(QtInfoMsg, "server  [www.example.com] removed");
        model.removeServer(0);
        // Removing a row that does not exist changes neither the model nor the monitor.
        model.removeServer(3); // no such row
        QCOMPARE(addressColumn(model), QStringList{"10.0.0.5:8080/NOT_CONFIRMED"});
        QCOMPARE(monitor->getAddedServerList().size(), 1);
        QCOMPARE(monitor->getAddedServerList().at(0).serverName, QStringLiteral("10.0.0.5:8080"));

        // A second model, as the controller's init: the manager publishes its list.
        ServerMonitorTableModel fresh(0, 4);
        // Connected before init, since init triggers the emission this model would otherwise miss.
        connect(manager, &ServerMonitorManager::notifySetServerMonitorListData, &fresh,
                &ServerMonitorTableModel::updateServerList);
        fresh.init();
        QCOMPARE(addressColumn(fresh), QStringList{"10.0.0.5:8080/NOT_CONFIRMED"});
    }

    // A check's result, published from the monitor's thread, must not bring back a list
    // older than a server the user added meanwhile.
    void checkResultKeepsALaterServer()
    {
        ManagedTable table(fixture);
        ServerMonitor *monitor = table.monitor.get();
        ServerMonitorTableModel &model = table.model;

        model.onServerAdded("10.0.0.5:8080", 45);
        const long long key = monitor->getAddedServerList().at(0).key;
        // The state update runs on another thread and is joined. Its published list is queued for
        // the model and is delivered only by sendPostedEvents, after the second add.
        std::thread([&] { monitor->updateServerState({QStringLiteral("LAN#1"), CONFIRMED, key}, 0); }).join();
        model.onServerAdded("10.0.0.6", 30);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(addressColumn(model), (QStringList{"10.0.0.5:8080/CONFIRMED", "10.0.0.6/NOT_CONFIRMED"}));
    }

    void ledBytes()
    {
        ServerMonitorTableModel model(0, 4);
        QCOMPARE(model.getLEDType("LAN#1"), 118);
        // Surrounding spaces are ignored, but a different case ("Wireless#") or an empty name
        // gives 0.
        QCOMPARE(model.getLEDType(" LAN#1 "), 118);
        QCOMPARE(model.getLEDType("LAN#2"), 148);
        QCOMPARE(model.getLEDType("WireLess#"), 178);
        QCOMPARE(model.getLEDType("Wireless#"), 0);
        QCOMPARE(model.getLEDType(""), 0);
    }

    // Each pass: "<ports up> | <servers> | <requests as colour@byte>", or "reset".
    void ledPasses_data()
    {
        // In each pass, the ports part uses "-" for no port up, and an empty last part means the
        // pass must send no requests.
        QTest::addColumn<QStringList>("passes");

        QTest::newRow("up ports without servers: green from the link and green for no servers, once")
            << QStringList{"1W | | 2@118 2@178 2@118 2@178", "1W | | "};
        QTest::newRow("a port down from the start is not sent") << QStringList{"- | | ", "- | | "};
        QTest::newRow("servers on LAN#1 disagree")
            << QStringList{"1 | LAN#1:C LAN#1:N | 2@118 3@118", "1 | LAN#1:N LAN#1:C LAN#1:N | "};
        QTest::newRow("LAN#2 server unconfirmed, then confirmed")
            << QStringList{"2 | LAN#2:N | 2@148 1@148", "2 | LAN#2:C | 2@148", "2 | LAN#2:C | "};
        QTest::newRow("a server not monitored counts for no port") << QStringList{"1 | :M | 2@118 2@118"};
        QTest::newRow("a colour change sends every port with servers again")
            << QStringList{"12 | LAN#1:C LAN#2:C | 2@118 2@148 2@118 2@148", "12 | LAN#1:N LAN#2:C | 1@118 2@148"};
        // After a reset, the one port with no servers gets its green again; LAN#2 gets nothing
        // more.
        QTest::newRow("service restarted: greens again, nothing else") << QStringList{
            "12 | LAN#2:C | 2@118 2@148 2@118 2@148", "reset", "12 | LAN#2:C | 2@118", "12 | LAN#2:C | "};
        // Unplugging LAN#1 sends 0@118 for it. The next pass's failed check then sends colour 1
        // for LAN#1 even though the link is still down.
        QTest::newRow("LAN#1 unplugged under a confirmed server, then its re-check fails") << QStringList{
            "12 | LAN#1:C | 2@118 2@148 2@148 2@118", "2 | LAN#1:C | 0@118 2@118", "2 | LAN#1:N | 1@118"};
        QTest::newRow("the last server of an up port goes: green once")
            << QStringList{"1 | LAN#1:C | 2@118 2@118", "1 | | 2@118", "1 | | "};
        QTest::newRow("link back without servers, green already sent")
            << QStringList{"1 | | 2@118 2@118", "- | | 0@118", "1 | | 2@118"};
        QTest::newRow("link back with servers routed over it")
            << QStringList{"1 | | 2@118 2@118", "- | | 0@118", "1 | LAN#1:C | 2@118 2@118"};
    }

    void ledPasses()
    {
        QFETCH(QStringList, passes);

        ServerMonitorTableModel model(0, 4);
        QSignalSpy requests(&model, &ServerMonitorTableModel::notifyNewInvokeLedWMICall);
        for (const QString &pass : passes) {
            if (pass == QLatin1String("reset")) {
                // A reset pass changes no ports and checks no requests; it only clears the model's
                // remembered status.
                model.resetAllNetworkStatusFlag();
                continue;
            }
            const QStringList parts = pass.split(QLatin1Char('|'));
            // The ports are set before the slot runs, so the model sees this pass's links.
            fixture.setPorts(portsUp(parts.at(0).trimmed()));
            model.slotNetworkLEDStatusChanged(serversOf(parts.at(1)));
            QCOMPARE(requestsOf(requests), parts.at(2).trimmed());
        }
    }

private:
    ServerMonitorFixture fixture;
};

QTEST_GUILESS_MAIN(TestServerMonitorTableModel)
#include "tst_servermonitortablemodel.moc"
