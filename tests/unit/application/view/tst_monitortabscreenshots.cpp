// Screenshots of the two monitor tabs of the real window with the real models and
// monitors, in a private network namespace with a fake service: watched copies of
// the hang helper running, deadlocked and absent, one not monitored; a platform
// without LEDs; servers on loopback, unreachable and not monitored. QTest drives
// the controls as a user would. Each case runs in a process of its own.

#include "appmonitor/statustablemodel.h"
#include "core/wdtmain.h"
#include "delegates/monitorappstatusdelegate.h"
#include "filesizelimit.h"
#include "interfacefeed.h"
#include "loopbackhttpserver.h"
#include "modalboxes.h"
#include "monitoredprogram.h"
#include "networkmonitor/networkmonitor.h"
#include "patience.h"
#include "screenshots.h"
#include "servermonitor/servermonitortablemodel.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// These values are used as column numbers of the status model, NameColumn being 0 and
// RestartColumn 4; applicationTabWithoutLeds checks that the model has five columns.
enum AppColumn { NameColumn, MonitorColumn, LedColumn, TimeoutColumn, RestartColumn };

// Only the rect is filled in, and the delegate's check box rect is derived from it. Clicking at
// its centre hits the box itself rather than some other spot in the cell.
QPoint checkBoxCentre(QTableView *table, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.rect = table->visualRect(index);
    return MonitorAppStatusDelegate::GetCheckBoxRect(option, index).center();
}

} // namespace

class TestMonitorTabScreenshots : public QObject
{
    Q_OBJECT

private:
    // The fixture is started by openWindow in each case and stopped by cleanup after each case.
    WindowFixture fixture;
    view::MainWindow *window = nullptr;
    // Paths wait here in a queue; each press of Add takes the first one.
    QStringList chosenFiles;

    template <typename T>
    T *child(const char *name) const
    {
        return fixture.child<T>(name);
    }

    void press(const char *name) const { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    // The real file dialog is replaced, so Add consumes the next queued path; if the queue is
    // empty, Add gets an empty string. The screenshots wait until the window is exposed.
    void openWindow(const WindowFixture::Platform &platform, const char *page)
    {
        QVERIFY2(fixture.start(platform), "binds the suite's fixed ports: run in a private network namespace");
        window = fixture.window();
        window->setApplicationFileChooser([this](QWidget *, const QString &, const QString &, const QString &) {
            return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
        });
        window->resize(1500, 860);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        child<QTabWidget>("tabWidget")->setCurrentWidget(child<QWidget>(page));
    }

    void shoot(QWidget *widget, const QString &fileName)
    {
        // QVERIFY2 inside a helper returns only from the helper: the case is marked failed but
        // keeps running, and the file name is given in the message.
        QVERIFY2(screenshots::save(widget, fileName), qPrintable(fileName));
    }

    void addApplication(const QString &path)
    {
        chosenFiles << path;
        press("addApplication");
    }

    wdtModel::StatusTableModel *applications() const { return wdt::WDTMain::getInst()->getStatusModel(); }

    // The name cell's data is a string list whose second entry is the state. value(1) gives an
    // empty string if the list is shorter, so the QTRY waits retry instead of crashing.
    QString stateOf(int row) const
    {
        return applications()->data(applications()->index(row, NameColumn)).toStringList().value(1);
    }

private Q_SLOTS:
    // Without a screenshot directory, every case fails here at once.
    void initTestCase() { QVERIFY2(!screenshots::directory().isEmpty(), "run for screenshots (label screenshots)"); }

    void cleanup() { fixture.stop(); }

    void applicationTab()
    {
        // Of the four copies, only vhrun and vhhang are started: one keeps running and one
        // deadlocks. vhgone and vhpaused stay absent.
        openWindow({true, true}, "tab_status");
        std::vector<std::unique_ptr<MonitoredProgram>> programs;
        for (const char *stem : {"vhrun", "vhhang", "vhgone", "vhpaused"})
            programs.push_back(std::make_unique<MonitoredProgram>(MonitoredProgram::unique(QLatin1String(stem))));
        QVERIFY(programs[0]->start(QStringLiteral("run")) > 0);
        QVERIFY(programs[1]->start(QStringLiteral("deadlock")) > 0);
        for (const auto &program : programs)
            addApplication(program->filePath());
        QCOMPARE(applications()->rowCount(), 4);

        QTableView *table = child<QTableView>("statusTable");
        // Unchecking row 3's monitor box pauses one row, which already flips the button to "Start
        // Monitoring All".
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          checkBoxCentre(table, applications()->index(3, MonitorColumn)));
        QCOMPARE(child<QPushButton>("stopMonitoringAll")->text(), QStringLiteral("Start Monitoring All"));
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(0), QStringLiteral("RUNNING"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(1), QStringLiteral("NOT_RESPONDING"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(2), QStringLiteral("NOT_RUNNING"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(3), QStringLiteral("NOT_MONITORING"), 30000);
        // The LED box of row 2 switched off: an empty white box.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          checkBoxCentre(table, applications()->index(2, LedColumn)));
        // The click must reach the model, not just repaint the cell.
        QVERIFY(!applications()->getAppList().at(2).getLedMonitoringEnabled());
        shoot(window, QStringLiteral("application-states.png"));

        // Typing a time-out.
        const QModelIndex timeout = applications()->index(0, TimeoutColumn);
        table->setCurrentIndex(timeout);
        // The editor is created inside the viewport, so findChild there finds it. selectAll makes
        // the typed "150" replace the old value rather than add to it.
        table->edit(timeout);
        auto *editor = table->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("150"));
        shoot(window, QStringLiteral("timeout-editor.png"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(applications()->data(timeout).toInt(), 150, patience::busyMachineMs);

        // Picking a restart choice.
        const QModelIndex restart = applications()->index(1, RestartColumn);
        table->setCurrentIndex(restart);
        table->edit(restart);
        auto *choices = table->viewport()->findChild<QComboBox *>();
        QVERIFY(choices);
        QCOMPARE(choices->currentText(), QStringLiteral("Never"));
        // One step up from "Never" lands on "Every 10 failures". The model takes the value without
        // the editor being closed.
        QTest::keyClick(choices, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(applications()->data(restart).toString(), QStringLiteral("Every 10 failures"),
                                  patience::busyMachineMs);
        shoot(window, QStringLiteral("application-edited.png"));

        // Start all, then stop all: every row greyed.
        press("stopMonitoringAll");
        QCOMPARE(child<QPushButton>("stopMonitoringAll")->text(), QStringLiteral("Stop Monitoring All"));
        press("stopMonitoringAll");
        QCOMPARE(child<QPushButton>("stopMonitoringAll")->text(), QStringLiteral("Start Monitoring All"));
        shoot(window, QStringLiteral("application-all-paused.png"));
        press("stopMonitoringAll");

        // Remove the absent one.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(applications()->index(2, NameColumn)).center());
        press("removeApplication");
        QCOMPARE(applications()->rowCount(), 3);
        QVERIFY(!child<QPushButton>("removeApplication")->isEnabled());
        // Monitored again: the next look finds each as it is.
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(0), QStringLiteral("RUNNING"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(1), QStringLiteral("NOT_RESPONDING"), 30000);
        // After the removal, row 2 holds vhpaused, which was never started, so it reads
        // NOT_RUNNING.
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(2), QStringLiteral("NOT_RUNNING"), 30000);
        shoot(window, QStringLiteral("application-after-remove.png"));
    }

    void applicationTabWithoutLeds()
    {
        openWindow({false, false}, "tab_status");
        MonitoredProgram program(MonitoredProgram::unique(QStringLiteral("vhrun")));
        QVERIFY(program.start(QStringLiteral("run")) > 0);
        addApplication(program.filePath());
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(0), QStringLiteral("RUNNING"), 30000);
        QTableView *table = child<QTableView>("statusTable");
        // Without LEDs the column is only hidden in the view; the model keeps all five columns.
        QVERIFY(table->isColumnHidden(LedColumn));
        QCOMPARE(applications()->columnCount(), 5);
        shoot(window, QStringLiteral("application-without-leds.png"));
    }

    void serverTab()
    {
        // The loopback device stands for the wireless port, so servers on loopback are reached through it.
        const interfacefeed::Interfaces ports{interfacefeed::interface(QStringLiteral("lo"), QStringLiteral("lo"), 1,
                                                                       QNetworkInterface::Wifi, interfacefeed::active,
                                                                       {QStringLiteral("127.0.0.1")})};
        // The interface source is set before the window opens, so the network monitor sees only
        // the loopback port.
        networkmonitor::NetworkMonitor::getInst()->setInterfaceSource([ports] { return ports; });
        LoopbackHttpServer web;
        QVERIFY(web.isListening());
        openWindow({true, true}, "RemoteServerMonitor");
        QLineEdit *address = child<QLineEdit>("destinationURLtomonitorLineEdit");
        QLineEdit *interval = child<QLineEdit>("lineEditRefreshInterval");
        // Each add types into both fields, presses +, answers any message box with Ok and returns
        // the boxes it met; a box is saved as a screenshot when a name is given.
        const auto add = [&](const QString &typedAddress, const QString &typedInterval,
                             const QString &boxShot = QString()) {
            QTest::keyClicks(address, typedAddress);
            QTest::keyClicks(interval, typedInterval);
            return modalboxes::answering([this] { press("addServerPushButton"); }, modalboxes::Answer::Ok,
                                         [&](QMessageBox *box) {
                                             if (!boxShot.isEmpty())
                                                 shoot(box, boxShot);
                                         });
        };
        const QString confirmed = QStringLiteral("127.0.0.1:%1").arg(web.port());
        QCOMPARE(add(confirmed, QStringLiteral("30")).size(), 0);
        QCOMPARE(add(QStringLiteral("10.255.255.1"), QString()).size(), 0);
        QCOMPARE(add(QStringLiteral("127.0.0.1:%1/status").arg(web.port()), QStringLiteral("45")).size(), 0);
        // An octet of 256 is rejected with one box. Below, an interval of 29 is rejected, while 30
        // was accepted above.
        QCOMPARE(add(QStringLiteral("192.168.1.256"), QString(), QStringLiteral("box-invalid-address.png")).size(), 1);
        QCOMPARE(
            add(QStringLiteral("10.0.0.9"), QStringLiteral("29"), QStringLiteral("box-invalid-interval.png")).size(),
            1);

        serverMonitorModel::ServerMonitorTableModel *servers = wdt::WDTMain::getInst()->getRemoteServerTableModel();
        // Only the three accepted entries became rows.
        QCOMPARE(servers->rowCount(), 3);
        QTableView *table = child<QTableView>("remoteServerTable");
        // Any release in the monitoring cell switches the third server off.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(servers->index(2, 1)).center());
        const auto stateOfServer = [servers](int row) {
            return servers->data(servers->index(row, 0)).toStringList().value(1);
        };
        QTRY_COMPARE_WITH_TIMEOUT(stateOfServer(0), QStringLiteral("CONFIRMED"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stateOfServer(1), QStringLiteral("NOT_CONFIRMED"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stateOfServer(2), QStringLiteral("SERVER_NOT_MONITORING"), 30000);
        shoot(window, QStringLiteral("server-states.png"));

        // The legend's animation runs.
        QLabel *legend = child<QLabel>("label_61");
        const QImage first = legend->grab().toImage();
        // The label's picture must change within 10 s, which shows that the animation advances.
        // The first frame is saved afterwards, next to the later one.
        QTRY_VERIFY_WITH_TIMEOUT(legend->grab().toImage() != first, 10000);
        shoot(legend, QStringLiteral("led-legend-frame-1.png"));
        QVERIFY(screenshots::save(first, QStringLiteral("led-legend-frame-0.png")));
    }

    // A list the disk does not take goes on working, and its tab says it will not survive a
    // restart until a save succeeds again: the programs' and the servers' alike. The file
    // keeps what it held.
    void listsThatCannotBeStoredAreSaid()
    {
        openWindow({true, true}, "tab_status");
        const QByteArray applicationsBefore = fixture.directory().read(QStringLiteral("WatchDogTimer.data.xml"));
        const QByteArray serversBefore = fixture.directory().read(QStringLiteral("ServerMontoringDataFile.xml"));
        QLabel *applicationsNote = child<QLabel>("applicationListNotSaved");
        QLabel *serversNote = child<QLabel>("serverListNotSaved");
        QVERIFY(applicationsNote->isHidden() && serversNote->isHidden());
        MonitoredProgram absent(MonitoredProgram::unique(QStringLiteral("vhgone")));
        {
            // While this object lives, saves are expected to fail; the block ends its lifetime
            // before the file checks below.
            const FileSizeLimit full(64);
            addApplication(absent.filePath());
            QCOMPARE(applications()->rowCount(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(stateOf(0), QStringLiteral("NOT_RUNNING"), 30000);
            QVERIFY(applicationsNote->isVisible());
            QCOMPARE(applicationsNote->text(), QStringLiteral("Not saved: this list will not survive a restart"));

            child<QTabWidget>("tabWidget")->setCurrentWidget(child<QWidget>("RemoteServerMonitor"));
            QTest::keyClicks(child<QLineEdit>("destinationURLtomonitorLineEdit"), QStringLiteral("10.255.255.1"));
            press("addServerPushButton");
            QCOMPARE(wdt::WDTMain::getInst()->getRemoteServerTableModel()->rowCount(), 1);
            QVERIFY(serversNote->isVisible());
            QCOMPARE(serversNote->text(), QStringLiteral("Not saved: this list will not survive a restart"));
        }
        // The failed saves must leave the earlier contents of both files untouched.
        QCOMPARE(fixture.directory().read(QStringLiteral("WatchDogTimer.data.xml")), applicationsBefore);
        QCOMPARE(fixture.directory().read(QStringLiteral("ServerMontoringDataFile.xml")), serversBefore);
        shoot(window, QStringLiteral("server-list-not-saved.png"));
        child<QTabWidget>("tabWidget")->setCurrentWidget(child<QWidget>("tab_status"));
        shoot(window, QStringLiteral("application-list-not-saved.png"));

        // Room again: the next change is stored and the note goes.
        QTableView *table = child<QTableView>("statusTable");
        // Toggling the box is a change, and it triggers a save that now succeeds; the note hides
        // and the file holds the program's name.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          checkBoxCentre(table, applications()->index(0, MonitorColumn)));
        QTRY_VERIFY_WITH_TIMEOUT(applicationsNote->isHidden(), patience::busyMachineMs);
        QVERIFY(fixture.directory().read(QStringLiteral("WatchDogTimer.data.xml")).contains(absent.name().toUtf8()));
    }
};

QTEST_MAIN(TestMonitorTabScreenshots)
#include "tst_monitortabscreenshots.moc"
