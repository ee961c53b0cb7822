// The application table model: what it shows, how edits reach the manager and come
// back, the list limits it announces, and the power LED requests it sends.

#include "applicationstorefiles.h"
#include "appmonitor/statustablemodel.h"
#include "appmonitortesting.h"
#include "patience.h"
#include "protocol/ledrecords.h"
#include "protocol/wmirecords.h"
#include "settings/xmlfiletype.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace appmonitortesting;
using appMonitor::WDTApplicationData;
using appMonitor::WDTApplicationManager;
using wdtModel::StatusTableModel;

namespace {

// Gives a monitored record with a 60-second time-out under /opt/<name>, whose state and LED
// monitoring each test picks.
WDTApplicationData application(const QString &name, APPLICATION_STATE state = RUNNING, bool ledMonitoring = true)
{
    WDTApplicationData data(name, QStringLiteral("/opt/") + name);
    data.setTimeOutValue(60);
    data.setMonitoringEnabled(true);
    data.setLedMonitoringEnabled(ledMonitoring);
    data.setState(state);
    return data;
}

// Names the entries app0, app1 and so on; a count of 0 gives an empty list.
QList<WDTApplicationData> applications(int count)
{
    QList<WDTApplicationData> list;
    for (int i = 0; i < count; ++i)
        list << application(QStringLiteral("app%1").arg(i));
    return list;
}

// The three arguments expected in one notifyNewInvokeLedWMICall emission, as a QSignalSpy records
// them: the LED value, power LED A and the group-attribute command converted to int.
QVariantList ledRequest(int value)
{
    return {value, LedByte::POWER_LED_A, int(SET_UPDATE_LED_GROUP_ATTRIBUTE)};
}

} // namespace

class TestStatusTableModel : public QObject
{
    Q_OBJECT

private:
    // Holds the store files for the whole run; useStoreIn points the application at it once in
    // initTestCase.
    ProgramDirectory programDirectory;
    WDTApplicationManager *manager = nullptr;
    // Rebuilt in init and dropped in cleanup, so each test starts with a monitor that holds no
    // applications.
    std::unique_ptr<AttachedMonitor> monitor;
    std::unique_ptr<StatusTableModel> model;

    // Rewrites the platform capability file with or without LED support and re-reads it, so only
    // models built afterwards see the new capability.
    void setHardwareLed(bool supported)
    {
        installApplicationStoreFiles(programDirectory, supported);
        data::XMLReadWriteController::Inst()->readXML(XMLFileType::PLATFORM_CAPABILITY);
    }

private Q_SLOTS:
    void initTestCase()
    {
        useStoreIn(programDirectory);
        manager = WDTApplicationManager::Inst();
    }

    // The connection is made before init so the list the manager publishes during init already
    // reaches updateAppList.
    void init()
    {
        // As the main controller wires it.
        monitor = std::make_unique<AttachedMonitor>(QList<Wdt_Application>());
        model = std::make_unique<StatusTableModel>(0, 5);
        connect(manager, &WDTApplicationManager::notifySetAppMonitorListData, model.get(),
                &StatusTableModel::updateAppList);
        model->init();
    }

    // The model goes before the monitor it is wired to, and LED support is restored because
    // noLedRequestWithoutHardwareLeds turns it off.
    void cleanup()
    {
        model.reset();
        monitor.reset();
        setHardwareLed(true);
    }

    void headersAndFlags()
    {
        const QStringList headers{"Application Name", "Monitor This Application", "Monitor Failure via LED ",
                                  "Timeout Value(seconds)", "Restart System"};
        const QList<Qt::ItemFlags> flags{
            Qt::ItemIsSelectable | Qt::ItemIsEnabled,
            Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled,
            Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled,
            Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled,
            Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled,
        };
        // One row is needed so that index(0, column) is valid when flags are read; column 0 is
        // read-only, columns 1 and 2 checkable, and columns 3 and 4 editable.
        model->updateAppList(applications(1));
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), headers[column]);
            QCOMPARE(model->flags(model->index(0, column)), flags[column]);
            QVERIFY(!model->headerData(column, Qt::Vertical).isValid());
            QVERIFY(!model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).isValid());
        }
        // Column 5 lies past the last column, so it has no header.
        QVERIFY(!model->headerData(5, Qt::Horizontal).isValid());
    }

    void showsThePublishedList()
    {
        // The spaces around " player " are expected to be trimmed in the shown name; column 0
        // shows the name followed by the state text.
        WDTApplicationData first = application(QStringLiteral(" player "), NOT_RESPONDING);
        first.setFailureMax(7);
        WDTApplicationData second = application(QStringLiteral("kiosk"), NOT_MONITORING, false);
        second.setMonitoringEnabled(false);
        second.setTimeOutValue(240);
        // State 9 has no name, so its state text is expected to be empty.
        WDTApplicationData odd = application(QStringLiteral("odd"), APPLICATION_STATE(9));
        odd.setFailureMax(1);
        model->updateAppList({first, second, odd});

        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->data(model->index(0, 0)).toStringList(), (QStringList{"player", "NOT_RESPONDING"}));
        QCOMPARE(model->data(model->index(1, 0)).toStringList(), (QStringList{"kiosk", "NOT_MONITORING"}));
        QCOMPARE(model->data(model->index(2, 0)).toStringList(), (QStringList{"odd", ""}));
        QCOMPARE(model->data(model->index(0, 1)), QVariant(true));
        QCOMPARE(model->data(model->index(1, 1)), QVariant(false));
        QCOMPARE(model->data(model->index(1, 2)), QVariant(false));
        QCOMPARE(model->data(model->index(1, 3)), QVariant(240));
        // A failure max of 7 reads as "Every 7 failures", kiosk reads as "Never" and a failure max
        // of 1 leaves the cell empty.
        QCOMPARE(model->data(model->index(0, 4)), QVariant(QStringLiteral("Every 7 failures")));
        QCOMPARE(model->data(model->index(1, 4)), QVariant(QStringLiteral("Never")));
        QCOMPARE(model->data(model->index(2, 4)), QVariant(QString()));
        // Column 1 answers only the display role here, and column 5 lies outside the table.
        QVERIFY(!model->data(model->index(0, 1), Qt::EditRole).isValid());
        QVERIFY(!model->data(model->index(0, 5)).isValid());
        QCOMPARE(model->getAppList().size(), 3);
    }

    // A view puts the model's value back into every editor in an announced range: a state
    // change announces its cell alone; the monitoring flag, which every cell of its row shows,
    // the row.
    void aNewListAnnouncesWhatChanged()
    {
        QList<WDTApplicationData> list = applications(2);
        model->updateAppList(list);
        // The spy is made after the first list is set, so filling the rows is not counted.
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        const auto announced = [&changed](int i) {
            return std::make_pair(changed.at(i).at(0).value<QModelIndex>(), changed.at(i).at(1).value<QModelIndex>());
        };

        list[1].setState(NOT_RESPONDING);
        model->updateAppList(list);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(announced(0), std::make_pair(model->index(1, 0), model->index(1, 0)));

        changed.clear();
        list[0].setMonitoringEnabled(false);
        model->updateAppList(list);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(announced(0), std::make_pair(model->index(0, 0), model->index(0, 4)));

        changed.clear();
        model->updateAppList(list);
        // Publishing a list equal to the one already shown announces nothing.
        QCOMPARE(changed.size(), 0);
    }

    // Each row gives the list size and how often each signal is expected: an empty list reports
    // empty, four entries enable the add and remove buttons, and five or more report the maximum.
    void announcesTheLimitsOfTheList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("empty");
        QTest::addColumn<int>("activate");
        QTest::newRow("none") << 0 << 0 << 1 << 0;
        QTest::newRow("four") << 4 << 0 << 0 << 1;
        QTest::newRow("five") << 5 << 1 << 0 << 0;
        // A hand-edited list file can hold more than the window lets the user add.
        QTest::newRow("six") << 6 << 1 << 0 << 0;
    }

    void announcesTheLimitsOfTheList()
    {
        QFETCH(int, count);
        QSignalSpy maximum(model.get(), &StatusTableModel::notifyMaximumApplicationAdded);
        QSignalSpy empty(model.get(), &StatusTableModel::notifyEmptyAppList);
        QSignalSpy activate(model.get(), &StatusTableModel::notifyActivateAddRemoveButtons);
        QSignalSpy changed(model.get(), &StatusTableModel::notifyAppListChanged);
        model->updateAppList(applications(count));
        QCOMPARE(model->rowCount(), count);
        QTEST(int(maximum.count()), "maximum");
        QTEST(int(empty.count()), "empty");
        QTEST(int(activate.count()), "activate");
        // The list-changed signal comes once for each update, whatever the size of the list.
        QCOMPARE(changed.count(), 1);
    }

    // The signal carries false while every application is monitored and true once any has
    // monitoring off; each of the two updates sends it once.
    void offersToStartMonitoringWhileSomeApplicationIsOff()
    {
        QSignalSpy text(model.get(), &StatusTableModel::notifySetStartMonitoringText);
        QList<WDTApplicationData> list = applications(2);
        model->updateAppList(list);
        list[1].setMonitoringEnabled(false);
        model->updateAppList(list);
        QCOMPARE(text.count(), 2);
        QCOMPARE(text.at(0).at(0).toBool(), false);
        QCOMPARE(text.at(1).at(0).toBool(), true);
    }

    void addingAProgramFile()
    {
        // The name is the file name up to its first dot ("my" from "my.player.bin") and the path
        // is its folder; the new entry gets a 60-second time-out, both kinds of monitoring on and
        // a failure max of 0.
        model->onApplicationAdded(QStringLiteral("/opt/signage/my.player.bin"));
        QCOMPARE(model->rowCount(), 1);
        const WDTApplicationData added = model->getAppList().at(0);
        QCOMPARE(added.getName(), QStringLiteral("my"));
        QCOMPARE(added.getPath(), QStringLiteral("/opt/signage"));
        QCOMPARE(added.getTimeOutValue(), 60);
        QCOMPARE(added.getMonitoringEnabled(), true);
        QCOMPARE(added.getLedMonitoringEnabled(), true);
        QCOMPARE(added.getFailureMax(), 0);

        // The same base name changes that application back to the defaults, in its new folder.
        QVERIFY(model->setData(model->index(0, 3), 200));
        QVERIFY(model->setData(model->index(0, 4), QStringLiteral("Every 5 failures")));
        model->onApplicationAdded(QStringLiteral("/srv/other/my.sh"));
        QCOMPARE(model->rowCount(), 1);
        const WDTApplicationData changed = model->getAppList().at(0);
        QCOMPARE(changed.getPath(), QStringLiteral("/srv/other"));
        QCOMPARE(changed.getTimeOutValue(), 60);
        QCOMPARE(changed.getFailureMax(), 0);
        // The monitor holds a single entry, so the second add replaced the first instead of adding
        // a row.
        QCOMPARE(monitor->get().getCurrentNumApps(), 1);
    }

    // Time-outs are kept within 60 to 300, non-numeric text ends as 60, a failure choice outside
    // the list leaves 0, and the name column refuses edits.
    void editsReachTheMonitor_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("monitoring");
        QTest::addColumn<bool>("led");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("failureMax");

        QTest::newRow("monitor off") << 1 << QVariant(false) << true << false << true << 60 << 0;
        QTest::newRow("led off") << 2 << QVariant(false) << true << true << false << 60 << 0;
        QTest::newRow("time-out 120") << 3 << QVariant(120) << true << true << true << 120 << 0;
        QTest::newRow("time-out 20 is raised") << 3 << QVariant(20) << true << true << true << 60 << 0;
        QTest::newRow("time-out 1000 is lowered") << 3 << QVariant(1000) << true << true << true << 300 << 0;
        QTest::newRow("time-out not a number")
            << 3 << QVariant(QStringLiteral("abc")) << true << true << true << 60 << 0;
        QTest::newRow("every 3 failures")
            << 4 << QVariant(QStringLiteral("Every 3 failures")) << true << true << true << 60 << 3;
        QTest::newRow("unknown choice") << 4 << QVariant(QStringLiteral("Every 11 failures")) << true << true << true
                                        << 60 << 0;
        QTest::newRow("name column") << 0 << QVariant(QStringLiteral("other")) << false << true << true << 60 << 0;
    }

    void editsReachTheMonitor()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        // The file /opt/player/player adds "player" in the folder /opt/player.
        model->onApplicationAdded(QStringLiteral("/opt/player/player"));
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        QTEST(model->setData(model->index(0, column), value), "accepted");

        // What the monitor now holds, and what came back to the model.
        const appMonitor::WDTApplicationData held = entry(monitor->get(), 0);
        // Both the monitor's entry and the model's row are checked, so the edit must have reached
        // the monitor and its published list must have come back to the model.
        for (const WDTApplicationData &shown : {held, model->getAppList().at(0)}) {
            QTEST(shown.getMonitoringEnabled(), "monitoring");
            QTEST(shown.getLedMonitoringEnabled(), "led");
            QTEST(shown.getTimeOutValue(), "timeout");
            QTEST(shown.getFailureMax(), "failureMax");
        }
        QFETCH(bool, accepted);
        // An accepted edit must announce at least one change; the exact count is left open.
        QVERIFY(changed.count() >= (accepted ? 1 : 0));
    }

    void requestsOutsideTheListChangeNothing()
    {
        model->onApplicationAdded(QStringLiteral("/opt/player/player"));
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        // Row 3 does not exist and an invalid index points nowhere, so setData refuses both;
        // removeApp ignores rows 1 and -1 as well.
        QVERIFY(!model->setData(model->index(3, 1), false));
        QVERIFY(!model->setData(QModelIndex(), false));
        model->removeApp(1);
        model->removeApp(-1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(monitor->get().getCurrentNumApps(), 1);
        QCOMPARE(model->rowCount(), 1);
    }

    void removingARow()
    {
        model->onApplicationAdded(QStringLiteral("/opt/kiosk"));
        model->onApplicationAdded(QStringLiteral("/opt/player"));
        QSignalSpy empty(model.get(), &StatusTableModel::notifyEmptyAppList);
        // Row 0 is kiosk, added first, so player is left; the second removal empties the list and
        // reports it once.
        model->removeApp(0);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->getAppList().at(0).getName(), QStringLiteral("player"));
        QCOMPARE(monitor->get().getCurrentNumApps(), 1);
        model->removeApp(0);
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(empty.count(), 1);
    }

    void stopAndStartMonitoringAll()
    {
        model->onApplicationAdded(QStringLiteral("/opt/kiosk"));
        model->onApplicationAdded(QStringLiteral("/opt/player"));
        // 0 stops monitoring every application and 1 turns it back on for all of them.
        model->stopMonitoringAll(0);
        for (const WDTApplicationData &shown : model->getAppList()) {
            QCOMPARE(shown.getState(), NOT_MONITORING);
            QCOMPARE(shown.getMonitoringEnabled(), false);
        }
        model->stopMonitoringAll(1);
        for (const WDTApplicationData &shown : model->getAppList())
            QCOMPARE(shown.getMonitoringEnabled(), true);
        // After monitoring is turned back on, the state comes from a later check, so the test
        // waits until player shows NOT_RUNNING.
        QTRY_COMPARE_WITH_TIMEOUT(model->getAppList().at(1).getState(), NOT_RUNNING, patience::busyMachineMs);
    }

    void powerLedFollowsHangsOfLedWatchedApplications()
    {
        // A separate model lets the spy see the LED request sent by its very first publication in
        // init.
        StatusTableModel fresh(0, 5);
        connect(manager, &WDTApplicationManager::notifySetAppMonitorListData, &fresh, &StatusTableModel::updateAppList);
        QSignalSpy led(&fresh, &StatusTableModel::notifyNewInvokeLedWMICall);
        // The first publication always sends the LED's value: here nothing hangs.
        fresh.init();
        QCOMPARE(led.count(), 1);
        QCOMPARE(led.takeFirst(), ledRequest(PowerLed::ALL_APPLICATIONS_WELL));

        const WDTApplicationData player = application(QStringLiteral("player"));
        const WDTApplicationData hung = application(QStringLiteral("player"), NOT_RESPONDING);
        const WDTApplicationData hungUnwatched = application(QStringLiteral("kiosk"), NOT_RESPONDING, false);
        // A hang in an application whose LED monitoring is off does not change the LED.
        fresh.updateAppList({player, hungUnwatched});
        QCOMPARE(led.count(), 0);
        fresh.updateAppList({hung, hungUnwatched});
        // The same hang published twice sends one request, because requests follow changes only.
        fresh.updateAppList({hung, hungUnwatched});
        QCOMPARE(led.count(), 1);
        QCOMPARE(led.takeFirst(), ledRequest(PowerLed::APPLICATION_HANGS));
        fresh.updateAppList({player, hungUnwatched});
        // The LED goes back once no LED-watched application hangs; dropping the unwatched entry
        // afterwards sends nothing.
        fresh.updateAppList({player});
        QCOMPARE(led.count(), 1);
        QCOMPARE(led.takeFirst(), ledRequest(PowerLed::ALL_APPLICATIONS_WELL));
    }

    void aRealHangTurnsTheLedAndItsEndTurnsItBack()
    {
        MonitoredProgram program(MonitoredProgram::unique());
        // The program is started so that it stops responding; the test expects the model to show
        // NOT_RESPONDING and to ask for the hang LED exactly once.
        const qint64 pid = program.start(QStringLiteral("deadlock"));
        QSignalSpy led(model.get(), &StatusTableModel::notifyNewInvokeLedWMICall);
        model->onApplicationAdded(program.filePath());
        QTRY_COMPARE_WITH_TIMEOUT(model->data(model->index(0, 0)).toStringList(),
                                  (QStringList{program.name(), "NOT_RESPONDING"}), patience::busyMachineMs);
        QCOMPARE(led.count(), 1);
        QCOMPARE(led.takeFirst(), ledRequest(PowerLed::APPLICATION_HANGS));

        // kill returns 0 on success; once the process is gone the row is expected to show
        // NOT_RUNNING and the LED to go back to well.
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(model->data(model->index(0, 0)).toStringList(),
                                  (QStringList{program.name(), "NOT_RUNNING"}), patience::busyMachineMs);
        QCOMPARE(led.count(), 1);
        QCOMPARE(led.takeFirst(), ledRequest(PowerLed::ALL_APPLICATIONS_WELL));
    }

    void noLedRequestWithoutHardwareLeds()
    {
        // With LED support turned off, even a change to a hang sends no request; cleanup turns the
        // support back on.
        setHardwareLed(false);
        StatusTableModel fresh(0, 5);
        QSignalSpy led(&fresh, &StatusTableModel::notifyNewInvokeLedWMICall);
        fresh.updateAppList({application(QStringLiteral("player"))});
        fresh.updateAppList({application(QStringLiteral("player"), NOT_RESPONDING)});
        QCOMPARE(led.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStatusTableModel)
#include "tst_statustablemodel.moc"
