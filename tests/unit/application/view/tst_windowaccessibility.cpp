// The monitoring window as a screen reader reads it, through the accessibility interfaces
// Qt hands to the desktop's accessibility bus: the real window with the real models and
// monitors, against a fake service in a private network namespace. Rows read their
// program's or server's name with its state, check cells read as check boxes with their
// state, and every control of the window has the name a person reads beside it.

#include "appmonitor/statustablemodel.h"
#include "core/wdtmain.h"
#include "monitoredprogram.h"
#include "patience.h"
#include "servermonitor/servermonitortablemodel.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

enum AppColumn { NameColumn, MonitorColumn, LedColumn, TimeoutColumn, RestartColumn };

QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qFatal("no accessibility interface for %s", qPrintable(object->objectName()));
    return interface;
}

QAccessibleInterface *cellOf(QTableView *table, int row, int column)
{
    QAccessibleTableInterface *cells = accessible(table)->tableInterface();
    QAccessibleInterface *cell = cells ? cells->cellAt(row, column) : nullptr;
    if (!cell)
        qFatal("no cell %d,%d in %s", row, column, qPrintable(table->objectName()));
    return cell;
}

// What names a control: its own name, or, where the desktop's bridge reads a control's value
// as its name (a combo box on Linux), the label the control is labelled by.
QString nameOf(QAccessibleInterface *interface)
{
    if (interface->role() == QAccessible::ComboBox) {
        QStringList labels;
        for (const auto &related : interface->relations(QAccessible::Label))
            labels << related.first->text(QAccessible::Name);
        return labels.join(QLatin1Char(' '));
    }
    return interface->text(QAccessible::Name);
}

// Name, then "check box, checked" or "check box, not checked" for a checkable cell.
QString spoken(QAccessibleInterface *interface)
{
    const QAccessible::State state = interface->state();
    QString text = interface->text(QAccessible::Name);
    if (state.checkable)
        text += state.checked ? QStringLiteral(", check box, checked") : QStringLiteral(", check box, not checked");
    return text;
}

} // namespace

class TestWindowAccessibility : public QObject
{
    Q_OBJECT

private:
    WindowFixture fixture;
    std::unique_ptr<MonitoredProgram> program;

    template <typename T>
    T *child(const char *name) const
    {
        return fixture.child<T>(name);
    }

    wdtModel::StatusTableModel *applications() const { return wdt::WDTMain::getInst()->getStatusModel(); }
    serverMonitorModel::ServerMonitorTableModel *servers() const
    {
        return wdt::WDTMain::getInst()->getRemoteServerTableModel();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(fixture.start({true, true}), "binds the suite's fixed ports: run in a private network namespace");
        view::MainWindow *window = fixture.window();
        program = std::make_unique<MonitoredProgram>(MonitoredProgram::unique(QStringLiteral("signage-player-")));
        window->setApplicationFileChooser(
            [this](QWidget *, const QString &, const QString &, const QString &) { return program->filePath(); });
        window->resize(1500, 860);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        child<QPushButton>("addApplication")->click();
        QTRY_COMPARE_WITH_TIMEOUT(applications()->rowCount(), 1, patience::busyMachineMs);
        // Not started: the monitor finds it absent.
        QTRY_COMPARE_WITH_TIMEOUT(applications()->data(applications()->index(0, NameColumn)).toStringList().value(1),
                                  QStringLiteral("NOT_RUNNING"), 30000);
        child<QLineEdit>("destinationURLtomonitorLineEdit")->setText(QStringLiteral("10.255.255.1"));
        child<QPushButton>("addServerPushButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(servers()->rowCount(), 1, patience::busyMachineMs);
    }

    void cleanupTestCase()
    {
        fixture.stop();
        program.reset();
    }

    void rowsReadTheirNameStateAndCheckBoxes()
    {
        auto *table = child<QTableView>("statusTable");
        const QString name = program->name();
        QCOMPARE(spoken(cellOf(table, 0, NameColumn)), name + QStringLiteral(", Not Running"));
        QCOMPARE(spoken(cellOf(table, 0, MonitorColumn)),
                 QStringLiteral("Monitor This Application, check box, checked"));
        QCOMPARE(spoken(cellOf(table, 0, LedColumn)), QStringLiteral("Monitor Failure via LED, check box, checked"));
        QCOMPARE(spoken(cellOf(table, 0, TimeoutColumn)), QStringLiteral("60"));
        QCOMPARE(spoken(cellOf(table, 0, RestartColumn)), QStringLiteral("Never"));

        // The states follow the row: monitoring switched off.
        applications()->setData(applications()->index(0, MonitorColumn), false, Qt::EditRole);
        QTRY_COMPARE_WITH_TIMEOUT(spoken(cellOf(table, 0, NameColumn)), name + QStringLiteral(", Not Monitored"),
                                  patience::busyMachineMs);
        QCOMPARE(spoken(cellOf(table, 0, MonitorColumn)),
                 QStringLiteral("Monitor This Application, check box, not checked"));
        applications()->setData(applications()->index(0, MonitorColumn), true, Qt::EditRole);
        QTRY_COMPARE_WITH_TIMEOUT(spoken(cellOf(table, 0, MonitorColumn)),
                                  QStringLiteral("Monitor This Application, check box, checked"),
                                  patience::busyMachineMs);

        auto *serverTable = child<QTableView>("remoteServerTable");
        QCOMPARE(spoken(cellOf(serverTable, 0, 0)), QStringLiteral("10.255.255.1, Not Confirmed"));
        QCOMPARE(spoken(cellOf(serverTable, 0, 1)), QStringLiteral("Monitor This Server, check box, checked"));
        servers()->setData(servers()->index(0, 1), false, Qt::EditRole);
        QTRY_COMPARE_WITH_TIMEOUT(spoken(cellOf(serverTable, 0, 0)), QStringLiteral("10.255.255.1, Not Monitored"),
                                  patience::busyMachineMs);
        QCOMPARE(spoken(cellOf(serverTable, 0, 1)), QStringLiteral("Monitor This Server, check box, not checked"));
        servers()->setData(servers()->index(0, 1), true, Qt::EditRole);
    }

    void controlsReadTheirNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        const auto row = [](const char *control, QAccessible::Role role, const char *name) {
            QTest::newRow(control) << QString::fromLatin1(control) << int(role) << QString::fromUtf8(name);
        };
        row("showWDT", QAccessible::CheckBox, "Always show Vesk VYX Tarsel Suite Application on system restart");
        row("enableWDT", QAccessible::CheckBox, "Enable Hardware Watchdog Timer");
        row("enablePlayerFailover", QAccessible::CheckBox, "Enable Player Failover");
        row("hdmiCECCommand", QAccessible::ComboBox, "HDMI CEC Command");
        row("hdmiport", QAccessible::ComboBox, "HDMI port:");
        row("humanRedableOutput", QAccessible::EditableText, "Human Readable");
        row("commandoutput", QAccessible::EditableText, "Hex Data");
        row("errorOutput", QAccessible::EditableText, "Error Code :");
        row("closebutton", QAccessible::Button, "Hide to tray");
        row("addServerPushButton", QAccessible::Button, "Add server");
        row("removeServerPushButton", QAccessible::Button, "Remove server");
        row("destinationURLtomonitorLineEdit", QAccessible::EditableText, "Destination URL to monitor");
        row("lineEditRefreshInterval", QAccessible::EditableText, "Refresh inverval [seconds]:");
        row("statusTable", QAccessible::Table, "Monitored applications");
        row("remoteServerTable", QAccessible::Table, "Monitored servers");
        // The legends' pictures say what they show beside their meaning.
        row("label_26", QAccessible::Graphic, "Blue dot");
        row("label_28", QAccessible::Graphic, "Yellow dot");
        row("label_25", QAccessible::Graphic, "Red dot");
        row("label_27", QAccessible::Graphic, "Grey dot");
        row("label_42", QAccessible::Graphic, "Green dot");
        row("label_44", QAccessible::Graphic, "Red dot");
        row("label_52", QAccessible::Graphic, "Grey dot");
        row("label_58", QAccessible::Graphic, "Green LED");
        row("label_59", QAccessible::Graphic, "Amber LED");
        row("label_61", QAccessible::Animation, "Green and amber LED");
    }

    void controlsReadTheirNames()
    {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        QAccessibleInterface *interface = accessible(child<QWidget>(qPrintable(control)));
        QCOMPARE(nameOf(interface), name);
        QCOMPARE(int(interface->role()), role);
    }

    void everyControlHasAName()
    {
        // Whatever takes the keyboard focus in the window, a screen reader can name.
        QStringList unnamed;
        for (QWidget *widget : fixture.window()->findChildren<QWidget *>()) {
            // Named by Qt's parts (the tab bar's tabs) or passing the focus on to one.
            if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || widget->objectName().isEmpty()
                || widget->objectName().startsWith(QLatin1String("qt_")))
                continue;
            if (nameOf(accessible(widget)).trimmed().isEmpty())
                unnamed << widget->objectName();
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestWindowAccessibility)
#include "tst_windowaccessibility.moc"
