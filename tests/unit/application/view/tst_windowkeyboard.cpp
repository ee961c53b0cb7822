// The monitoring window as a person without a pointer uses it, on a real X server, with the
// real models and monitors against a fake service in a private network namespace: Tab and
// Shift+Tab leave both tables (from a cell's editor too, keeping what was typed), the tab bar
// takes the focus and Ctrl+Tab turns the tabs, Tab reaches every control of every tab, Space
// toggles the tables' check boxes, Return presses the focused button, Remove works from the
// keyboard, the focused control carries a clearly visible mark that goes with the focus, and
// the server tab's typed text is readable. Keys go to the focused widget as the X server would send them; one check
// sends them through the X server itself (xdotool).

#include "appmonitor/statustablemodel.h"
#include "colourcontrast.h"
#include "core/wdtmain.h"
#include "monitoredprogram.h"
#include "patience.h"
#include "protocol/ipcmessageid.h"
#include "protocol/wmirecords.h"
#include "screenshots.h"
#include "servermonitor/servermonitortablemodel.h"
#include "windowfixture.h"
#include "xdotool.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

enum AppColumn { NameColumn, MonitorColumn, LedColumn, TimeoutColumn, RestartColumn };

const QString tabBar = QStringLiteral("qt_tabwidget_tabbar");

// A widget by its object name; an editor inside a table by the table's name and its class.
QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QWidget *viewport = widget->parentWidget();
    const QWidget *table = viewport ? viewport->parentWidget() : nullptr;
    return QStringLiteral("%1 in %2")
        .arg(QString::fromLatin1(widget->metaObject()->className()), table ? table->objectName() : QString());
}

// The pixels that changed by at least 3:1 in contrast between two pictures of one place.
int changedPixels(const QImage &before, const QImage &after)
{
    int changed = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (colourcontrast::ratio(before.pixelColor(x, y), after.pixelColor(x, y)) >= 3.0)
                ++changed;
        }
    }
    return changed;
}

} // namespace

class TestWindowKeyboard : public QObject
{
    Q_OBJECT

private:
    WindowFixture fixture;
    view::MainWindow *window = nullptr;
    std::unique_ptr<MonitoredProgram> program;
    QStringList chosenFiles;
    int applicationChooserCalls = 0;
    int logChooserCalls = 0;

    template <typename T>
    T *child(const char *name) const
    {
        return fixture.child<T>(name);
    }

    QTabWidget *tabs() const { return child<QTabWidget>("tabWidget"); }
    wdtModel::StatusTableModel *applications() const { return wdt::WDTMain::getInst()->getStatusModel(); }
    serverMonitorModel::ServerMonitorTableModel *servers() const
    {
        return wdt::WDTMain::getInst()->getRemoteServerTableModel();
    }

    static QString focused() { return nameOf(QApplication::focusWidget()); }

    // One key, to whatever has the focus, as the X server delivers it.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : window, key, modifiers);
    }

    void shiftTab() const { key(Qt::Key_Backtab, Qt::ShiftModifier); }

    // The page of the tab shown, with the focus on the tab bar; false when the bar takes none.
    bool openTab(const char *page)
    {
        tabs()->setCurrentWidget(child<QWidget>(page));
        tabs()->tabBar()->setFocus(Qt::TabFocusReason);
        return focused() == tabBar;
    }

    // Tab from where the focus is until the control has it; false when it never comes.
    bool tabTo(const QString &name)
    {
        for (int step = 0; step < 30 && focused() != name; ++step)
            key(Qt::Key_Tab);
        return focused() == name;
    }

    // The control's tab shown and the focus given to the control as Tab gives it, for the
    // checks of what a focused control does and shows.
    bool focusOn(const QString &name)
    {
        auto *control = child<QWidget>(qPrintable(name));
        for (int index = 0; index < tabs()->count(); ++index) {
            if (tabs()->widget(index)->isAncestorOf(control))
                tabs()->setCurrentIndex(index);
        }
        control->setFocus(Qt::TabFocusReason);
        return focused() == name;
    }

    // The table focused with its first row's cell of `column` current, by Home and Right.
    bool reachCell(const char *table, int column)
    {
        if (!focusOn(QString::fromLatin1(table)))
            return false;
        key(Qt::Key_Home);
        for (int step = 0; step < column; ++step) {
            // The time-out cell opens its editor, which keeps the arrows for its text.
            if (focused() != QLatin1String(table))
                key(Qt::Key_Escape);
            key(Qt::Key_Right);
        }
        return child<QTableView>(table)->currentIndex().column() == column;
    }

    QImage around(const QRect &area) const { return window->grab(area).toImage(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!screenshots::directory().isEmpty(), "run for screenshots (label screenshots)");
        QVERIFY2(fixture.start({true, true}), "binds the suite's fixed ports: run in a private network namespace");
        window = fixture.window();
        window->setApplicationFileChooser([this](QWidget *, const QString &, const QString &, const QString &) {
            ++applicationChooserCalls;
            return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
        });
        window->setLogFileChooser([this](QWidget *, const QString &, const QString &, const QString &) {
            ++logChooserCalls;
            return QString();
        });
        window->resize(1500, 860);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));

        program = std::make_unique<MonitoredProgram>(MonitoredProgram::unique(QStringLiteral("vhkeys")));
        chosenFiles << program->filePath();
        child<QPushButton>("addApplication")->click();
        QTRY_COMPARE_WITH_TIMEOUT(applications()->rowCount(), 1, patience::busyMachineMs);
        child<QLineEdit>("destinationURLtomonitorLineEdit")->setText(QStringLiteral("10.255.255.1"));
        child<QPushButton>("addServerPushButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(servers()->rowCount(), 1, patience::busyMachineMs);
        // The command group opens once the service reports ports with displays.
        QVERIFY(fixture.surveyTwoPortsWithDisplays());
    }

    void cleanupTestCase()
    {
        fixture.stop();
        program.reset();
    }

    void tabAndShiftTabLeaveTheTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("column");     // the current cell, reached by arrows
        QTest::addColumn<QString>("holder"); // what has the focus there: the table or the cell's editor
        QTest::addColumn<QString>("typed");  // into the editor, kept when Tab leaves
        QTest::addColumn<QString>("next");   // where Tab goes; Shift+Tab goes to the tab bar
        QTest::newRow("application check box")
            << "statusTable" << int(MonitorColumn) << "statusTable" << QString() << "addApplication";
        QTest::newRow("application time-out editor")
            << "statusTable" << int(TimeoutColumn) << "QLineEdit in statusTable"
            << "120"
            << "addApplication";
        QTest::newRow("application restart editor")
            << "statusTable" << int(RestartColumn) << "QComboBox in statusTable" << QString() << "addApplication";
        QTest::newRow("server check box")
            << "remoteServerTable" << 1 << "remoteServerTable" << QString() << "destinationURLtomonitorLineEdit";
    }

    void tabAndShiftTabLeaveTheTables()
    {
        QFETCH(QString, table);
        QFETCH(int, column);
        QFETCH(QString, holder);
        QFETCH(QString, typed);
        QFETCH(QString, next);
        for (const bool forward : {true, false}) {
            QVERIFY(reachCell(qPrintable(table), column));
            QCOMPARE(focused(), holder);
            if (!typed.isEmpty()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(QApplication::focusWidget(), typed);
            }
            if (forward)
                key(Qt::Key_Tab);
            else
                shiftTab();
            QCOMPARE(focused(), forward ? next : tabBar);
            if (!typed.isEmpty())
                QTRY_COMPARE_WITH_TIMEOUT(applications()->data(applications()->index(0, column)).toString(), typed,
                                          patience::busyMachineMs);
        }
    }

    void theTabsTurnByKeys()
    {
        // From inside a page: Shift+Tab to the tab bar, the arrows turn the tabs there.
        QVERIFY(reachCell("statusTable", NameColumn));
        shiftTab();
        QCOMPARE(focused(), tabBar);
        key(Qt::Key_Right);
        QCOMPARE(tabs()->currentWidget()->objectName(), QStringLiteral("playerFailover"));
        key(Qt::Key_Left);
        QCOMPARE(tabs()->currentWidget()->objectName(), QStringLiteral("tab_status"));

        // Ctrl+Tab and Ctrl+Shift+Tab from a control inside a page, the table included.
        const QStringList order{QStringLiteral("tab_status"), QStringLiteral("playerFailover"), QStringLiteral("tab"),
                                QStringLiteral("RemoteServerMonitor")};
        QVERIFY(reachCell("statusTable", MonitorColumn));
        for (int turn = 1; turn <= order.size(); ++turn) {
            key(Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(tabs()->currentWidget()->objectName(), order.at(turn % order.size()));
        }
        key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs()->currentWidget()->objectName(), order.last());

        // The same through the X server, with its own keyboard focus.
        QVERIFY(reachCell("statusTable", MonitorColumn));
        QVERIFY(xdotool::focusAndKey(window->winId(), QStringLiteral("ctrl+Tab")));
        QTRY_COMPARE_WITH_TIMEOUT(tabs()->currentWidget()->objectName(), order.at(1), patience::busyMachineMs);
        QVERIFY(xdotool::key({QStringLiteral("shift+Tab")}));
        QTRY_COMPARE_WITH_TIMEOUT(focused(), tabBar, patience::busyMachineMs);
        QVERIFY(xdotool::key({QStringLiteral("Right"), QStringLiteral("Tab")}));
        QTRY_COMPARE_WITH_TIMEOUT(focused(), QStringLiteral("HDMIproperty"), patience::busyMachineMs);
    }

    void tabReachesEveryControl_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("controls"); // in Tab order after the tab bar, back to it
        QTest::newRow("Application Monitor")
            << "tab_status"
            << QStringList{"statusTable", "addApplication", "removeApplication", "stopMonitoringAll", "viewLogs"};
        QTest::newRow("Player Failover") << "playerFailover" << QStringList{};
        QTest::newRow("Advanced") << "tab" << QStringList{"HDMIproperty",        "hdmiCECCommand", "hdmiport",
                                                          "executeCECCommand",   "humanReadable",  "humanRedableOutput",
                                                          "errorOutput",         "showWDT",        "enableWDT",
                                                          "enablePlayerFailover"};
        QTest::newRow("Remote Server Monitor")
            << "RemoteServerMonitor"
            << QStringList{"remoteServerTable", "destinationURLtomonitorLineEdit", "addServerPushButton",
                           "removeServerPushButton", "lineEditRefreshInterval"};
    }

    void tabReachesEveryControl()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, controls);
        // A row chosen, so that Remove is enabled (removeByKeys chooses it by keys).
        child<QTableView>("statusTable")->selectRow(0);
        QVERIFY2(openTab(qPrintable(page)), "the tab bar takes no focus");
        QStringList reached;
        for (int step = 0; step <= controls.size(); ++step) {
            key(Qt::Key_Tab);
            reached << focused();
        }
        QCOMPARE(reached, controls + QStringList{tabBar});
        // And back.
        QStringList back;
        for (int step = 0; step <= controls.size(); ++step) {
            shiftTab();
            back << focused();
        }
        QStringList reversed{controls.crbegin(), controls.crend()};
        QCOMPARE(back, reversed + QStringList{tabBar});
    }

    void spaceTogglesCheckBoxes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("rowMonitored"); // the LED box follows only a monitored row
        QTest::newRow("monitor this application") << "statusTable" << int(MonitorColumn) << true;
        QTest::newRow("monitor failure via LED") << "statusTable" << int(LedColumn) << true;
        QTest::newRow("LED of an application not monitored") << "statusTable" << int(LedColumn) << false;
        QTest::newRow("monitor this server") << "remoteServerTable" << 1 << true;
    }

    void spaceTogglesCheckBoxes()
    {
        QFETCH(QString, table);
        QFETCH(int, column);
        QFETCH(bool, rowMonitored);
        QAbstractItemModel *model = child<QTableView>(qPrintable(table))->model();
        const QModelIndex monitored = model->index(0, MonitorColumn);
        if (model->data(monitored).toBool() != rowMonitored)
            model->setData(monitored, rowMonitored, Qt::EditRole);
        QTRY_COMPARE_WITH_TIMEOUT(model->data(monitored).toBool(), rowMonitored, patience::busyMachineMs);

        const QModelIndex box = model->index(0, column);
        const bool before = model->data(box).toBool();
        QVERIFY(reachCell(qPrintable(table), column));
        key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(model->data(box).toBool(), rowMonitored ? !before : before, patience::busyMachineMs);
        key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(model->data(box).toBool(), before, patience::busyMachineMs);
        model->setData(monitored, true, Qt::EditRole);
        QTRY_VERIFY_WITH_TIMEOUT(model->data(monitored).toBool(), patience::busyMachineMs);
    }

    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Add") << "addApplication";
        QTest::newRow("View Logs") << "viewLogs";
        QTest::newRow("Get HDMI display connectivity properties") << "HDMIproperty";
        QTest::newRow("Execute") << "executeCECCommand";
        QTest::newRow("+") << "addServerPushButton";
    }

    void returnPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QVERIFY(focusOn(button));
        const int applicationCalls = applicationChooserCalls;
        const int logCalls = logChooserCalls;
        fixture.peer()->clearRequests();
        const int serversBefore = servers()->rowCount();
        if (button == QLatin1String("addServerPushButton")) {
            // The address typed first, then back to "+".
            QVERIFY(focusOn(QStringLiteral("destinationURLtomonitorLineEdit")));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10.255.255.2"));
            QVERIFY(focusOn(button));
        }
        key(Qt::Key_Return);
        if (button == QLatin1String("addApplication"))
            QCOMPARE(applicationChooserCalls, applicationCalls + 1);
        else if (button == QLatin1String("viewLogs"))
            QCOMPARE(logChooserCalls, logCalls + 1);
        else if (button == QLatin1String("addServerPushButton"))
            QTRY_COMPARE_WITH_TIMEOUT(servers()->rowCount(), serversBefore + 1, patience::busyMachineMs);
        else
            QVERIFY2(fixture.peer()->waitForRequests(1), "no request reached the service");
        // Enter on the keypad too.
        if (button == QLatin1String("addApplication")) {
            key(Qt::Key_Enter, Qt::KeypadModifier);
            QCOMPARE(applicationChooserCalls, applicationCalls + 2);
        }
    }

    void removeByKeys()
    {
        // Space on the name chooses the row, Tab twice reaches Remove past Add, Return removes it.
        auto *remove = child<QPushButton>("removeApplication");
        QVERIFY(reachCell("statusTable", NameColumn));
        key(Qt::Key_Space);
        QVERIFY(remove->isEnabled());
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("removeApplication"));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(applications()->rowCount(), 0, patience::busyMachineMs);
        QVERIFY(!remove->isEnabled());
        // Back by keys: Shift+Tab to Add (Remove is disabled now), Return, the chooser's answer.
        chosenFiles << program->filePath();
        shiftTab();
        QCOMPARE(focused(), QStringLiteral("addApplication"));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(applications()->rowCount(), 1, patience::busyMachineMs);
        // Remove comes back with the next row chosen by keys.
        QVERIFY(!remove->isEnabled());
        QVERIFY(reachCell("statusTable", NameColumn));
        key(Qt::Key_Space);
        QVERIFY(remove->isEnabled());
    }

    void theFocusIsClearlyMarked_data()
    {
        QTest::addColumn<QString>("control");
        const char *const controls[] = {"statusTable",
                                        "addApplication",
                                        "stopMonitoringAll",
                                        "viewLogs",
                                        "HDMIproperty",
                                        "hdmiCECCommand",
                                        "hdmiport",
                                        "executeCECCommand",
                                        "humanReadable",
                                        "humanRedableOutput",
                                        "errorOutput",
                                        "showWDT",
                                        "enableWDT",
                                        "enablePlayerFailover",
                                        "remoteServerTable",
                                        "destinationURLtomonitorLineEdit",
                                        "addServerPushButton",
                                        "removeServerPushButton",
                                        "lineEditRefreshInterval"};
        for (const char *control : controls)
            QTest::newRow(control) << control;
        QTest::newRow("tab bar") << tabBar;
    }

    void theFocusIsClearlyMarked()
    {
        QFETCH(QString, control);
        auto *widget = child<QWidget>(qPrintable(control));
        QVERIFY(focusOn(control));
        QRect area = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (auto *bar = qobject_cast<QTabBar *>(widget))
            area = bar->tabRect(bar->currentIndex()).translated(area.topLeft());
        // Around the control, where a mark would be drawn.
        const QRect outside = area.adjusted(-8, -8, 8, 8);
        // Before: no control of the window has the focus.
        widget->clearFocus();
        const QImage before = around(outside);
        QVERIFY(focusOn(control));
        const QImage after = around(outside);
        QVERIFY(screenshots::save(after, QStringLiteral("focus-%1.png").arg(control)));
        // A ring whose white band is two pixels wide all round, each pixel changed by 3:1 or
        // more on the dark page; where the band lies on a light edge (the control's own, where
        // its parent ends, or a neighbour's) those pixels cannot change: 1.5 pixels on average.
        const int perimeter = 2 * (area.width() + area.height());
        const int changed = changedPixels(before, after);
        QVERIFY2(changed >= perimeter * 3 / 2,
                 qPrintable(QStringLiteral("%1 pixels changed around a perimeter of %2").arg(changed).arg(perimeter)));
        // The mark goes with the focus.
        widget->clearFocus();
        const int left = changedPixels(before, around(outside));
        QVERIFY2(left <= perimeter / 4, qPrintable(QStringLiteral("%1 pixels still changed").arg(left)));
    }

    void typedServerTextIsReadable_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("address") << "destinationURLtomonitorLineEdit"
                                 << "www.example.com";
        QTest::newRow("interval") << "lineEditRefreshInterval"
                                  << "45";
    }

    void typedServerTextIsReadable()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QVERIFY(focusOn(field));
        auto *edit = child<QLineEdit>(qPrintable(field));
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        // Without the caret, as the person reads it.
        edit->clearFocus();
        const QImage picture = edit->grab().toImage();
        QVERIFY(screenshots::save(picture, QStringLiteral("typed-%1.png").arg(field)));
        // The field's colour inside its border, then the strongest text pixel against it.
        const QColor background = picture.pixelColor(2, 2);
        double strongest = 1.0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                strongest = std::max(strongest, colourcontrast::ratio(background, picture.pixelColor(x, y)));
        }
        QVERIFY2(strongest >= 4.5, qPrintable(QStringLiteral("%1:1").arg(strongest, 0, 'f', 1)));
        edit->clear();
    }
};

QTEST_MAIN(TestWindowKeyboard)
#include "tst_windowkeyboard.moc"
