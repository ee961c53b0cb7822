// The failover switch and the configuration tool's instructions on the window's
// widgets, offscreen, with the settings store on a throw-away program directory:
// the tool's states against the stored value, each instruction page, the restored
// instruction at start, the cross-wiring warning, and the confirmation that comes
// before failover goes off.

#include "applicationstorefiles.h"
#include "failoverpage/failoverpagedata.h"
#include "messagecapture.h"
#include "patience.h"
#include "programdirectory.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"
#include "view/failovertab.h"
#include "vyxrecord.h"

#include "ui_mainwindow.h"
#include "ui_pfodialog.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using view::FailoverTab;

namespace {

// The style sheet expected on the instruction label for most indices; purple is expected only for
// index 1.
const QString orange = QStringLiteral(
    "background-color: rgb(252,76,2);color:rgb(255,255,255);font: 20pt \"Segoe UI Reg\";");
const QString purple = QStringLiteral(
    "background-color:rgb(112,48,160);color:rgb(255,255,255);font: 20pt \"Segoe UI Reg\";");

// Shortcut to the settings store singleton, read by both the tab and the test.
data::XMLReadWriteController *store()
{
    return data::XMLReadWriteController::Inst();
}

// Collects the visible message boxes among the top-level widgets, so tests can count warnings
// without holding pointers to them.
QList<QMessageBox *> visibleBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

} // namespace

// Before each test, init builds a fresh window, tab and spies, and cleanup destroys them. The
// program directory, the confirmation dialog with its ui, and pageData live for the whole run, and
// init resets pageData's pairing list.
class TestFailoverTab : public QObject
{
    Q_OBJECT

private:
    // A throw-away directory holding the settings files; initTestCase points the store at it.
    ProgramDirectory program;
    std::unique_ptr<QMainWindow> window;
    Ui_MainWindow ui;
    QDialog confirmation;
    Ui_PFOdialog confirmationUi;
    FailoverPageData pageData;
    // Returned by the lambda given to FailoverTab, so a test can change the player's address after
    // the tab exists.
    quint32 address = 0;
    std::unique_ptr<FailoverTab> tab;
    std::unique_ptr<QSignalSpy> settingSpy;
    std::unique_ptr<QSignalSpy> instructionSpy;

    void storeFailoverValue(int value)
    {
        // Writes the file first and then rereads it, so the store's in-memory value matches the
        // file.
        writeFailoverValue(value);
        QVERIFY(store()->readXML(XMLFileType::ADVANCED_SETTINGS));
    }

    // The file as the service writes it, behind the store's back.
    void writeFailoverValue(int value)
    {
        // Only PlayerFailOverValue varies; the other attributes are fixed.
        program.write(settingsfiles::fileName(XMLFileType::ADVANCED_SETTINGS),
                      QStringLiteral("<AdvancedSetting AlwaysShow=\"1\" EnableWDT=\"1\" TimeOutValue=\"300\" "
                                     "ApplicationPath=\"\" PlayerFailOverValue=\"%1\"/>\n")
                          .arg(value)
                          .toUtf8());
    }

    void storeDeviceState(int state, int display, int configStatus)
    {
        // The arguments are passed as display, state and status to match the placeholders %1, %2
        // and %3 in the attribute order.
        program.write(settingsfiles::fileName(XMLFileType::DEVICE_STATE),
                      QStringLiteral("<VyxConfigurationSetting CurrentVyxDisplayState=\"%1\" CurrentVyxState=\"%2\" "
                                     "ConfigStatus=\"%3\"/>\n")
                          .arg(display)
                          .arg(state)
                          .arg(configStatus)
                          .toUtf8());
        // Rereads every settings file, so the tab sees the new device state on its next read.
        store()->readSettingsFiles();
    }

    // PlayerFailOverValue as the file on disk holds it; -1 without one.
    int fileFailoverValue() const
    {
        const QString content = QString::fromUtf8(
            program.read(settingsfiles::fileName(XMLFileType::ADVANCED_SETTINGS)));
        // Accepts a signed integer; a file without the attribute gives -1, a value no test stores.
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("PlayerFailOverValue=\"(-?\\d+)\""))
                                                  .match(content);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    QString currentPage() const { return ui.stackedWidget->currentWidget()->objectName(); }
    QString currentTab() const { return ui.tabWidget->currentWidget()->objectName(); }

private Q_SLOTS:
    void initTestCase()
    {
        installApplicationStoreFiles(program);
        storeDeviceState(0, 0, 0);
        data::XMLReadWriteController::setProgramDirectory(program.path());
        // This read, after setProgramDirectory, is the one that loads the files in the throw-away
        // directory.
        store()->readSettingsFiles();
        // Set up once; every test's tab reuses the same dialog.
        confirmationUi.setupUi(&confirmation);
    }

    void init()
    {
        // Each test starts with failover stored as 1, both in the file and in memory.
        storeFailoverValue(1);
        window = std::make_unique<QMainWindow>();
        ui.setupUi(window.get());
        // A single pairing lets tests see whether a tool state clears the list.
        pageData.setPairedList({vyxrecord::pairing(1, vyxrecord::keyA, vyxrecord::keyB, 1)});
        // The instructions test changes address after construction and expects the new value in
        // the text, so the tab reads the member through this lambda.
        tab = std::make_unique<FailoverTab>(ui, confirmationUi, confirmation, pageData, [this] { return address; });
        settingSpy = std::make_unique<QSignalSpy>(tab.get(), &FailoverTab::notifyPlayerFailoverSettingChange);
        instructionSpy = std::make_unique<QSignalSpy>(tab.get(), &FailoverTab::instructionShown);
        window->show();
    }

    // Teardown runs in reverse: the spies go before the tab they watch, and the tab before the
    // window whose widgets it uses. The shared dialog and any leftover boxes are hidden so the
    // next test starts with none visible.
    void cleanup()
    {
        confirmation.hide();
        instructionSpy.reset();
        settingSpy.reset();
        tab.reset();
        window.reset();
        for (QMessageBox *box : visibleBoxes())
            box->hide();
    }

    void configToolStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("tabName");
        QTest::addColumn<bool>("pairingsKept");
        // State 8 disables the switch and clears the pairings whatever is stored; the check mark
        // still follows the stored value.
        QTest::newRow("8, stored 0") << 8 << 0 << false << false << "playerFailoverPage"
                                     << "playerFailover" << false;
        QTest::newRow("8, stored 1") << 8 << 1 << true << false << "playerFailoverPage"
                                     << "playerFailover" << false;
        QTest::newRow("9, stored 1") << 9 << 1 << true << true << "page"
                                     << "tab_status" << true;
        QTest::newRow("9, stored 0") << 9 << 0 << false << true << "page"
                                     << "tab_status" << true;
        // State 10 unchecks the switch even with 1 stored and shows pageFailoverDisable, yet the
        // file keeps 1.
        QTest::newRow("10, stored 1") << 10 << 1 << false << true << "pageFailoverDisable"
                                      << "tab_status" << true;
        QTest::newRow("6, stored 1") << 6 << 1 << true << true << "page"
                                     << "tab_status" << true;
        QTest::newRow("6, stored 0") << 6 << 0 << false << true << "page"
                                     << "tab_status" << true;
    }
    void configToolStates()
    {
        QFETCH(int, state);
        QFETCH(int, stored);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(QString, page);
        QFETCH(QString, tabName);
        QFETCH(bool, pairingsKept);
        storeFailoverValue(stored);
        ui.tabWidget->setCurrentWidget(ui.tab_status);
        ui.stackedWidget->setCurrentWidget(ui.page);
        // The switch starts in the opposite check state and enabled, so each comparison proves the
        // tab itself set it.
        ui.enablePlayerFailover->setChecked(!checked);
        ui.enablePlayerFailover->setEnabled(true);
        ui.EnablePlayerFailover->setEnabled(true);
        tab->onUpdateConfigToolState(state);
        QCOMPARE(ui.enablePlayerFailover->isChecked(), checked);
        QCOMPARE(ui.enablePlayerFailover->isEnabled(), enabled);
        QCOMPARE(ui.EnablePlayerFailover->isEnabled(), enabled);
        QCOMPARE(currentPage(), page);
        QCOMPARE(currentTab(), tabName);
        // The value in the file is the service's: the application's rewrite keeps it.
        QCOMPARE(fileFailoverValue(), stored);
        QCOMPARE(pageData.pairedList().isEmpty(), !pairingsKept);
        // No tool state may emit the setting signal; in the later tests only a click on the switch
        // does.
        QVERIFY(settingSpy->isEmpty());
    }

    // While a tool runs the switch takes no click and says why, beside it and over it; the
    // tool's stop frees it and the reason goes.
    void theToolsStopUnlocksTheSwitch()
    {
        // The same text must appear in the label, in the tooltip and in the log line.
        const QString reason = QStringLiteral("A configuration tool is configuring this player");
        MessageCapture log;
        ui.tabWidget->setCurrentWidget(ui.tab);
        QVERIFY(ui.switchLockedReason->isHidden());
        tab->onUpdateConfigToolState(8);
        QVERIFY(!ui.enablePlayerFailover->isEnabled());
        // The tab is made current again because isVisible is true only while every ancestor is
        // shown.
        ui.tabWidget->setCurrentWidget(ui.tab);
        QVERIFY(ui.switchLockedReason->isVisible());
        QCOMPARE(ui.switchLockedReason->text(), reason);
        QCOMPARE(ui.enablePlayerFailover->toolTip(), reason);
        // State 6 after 8 keeps the lock; only state 9 frees it here.
        tab->onUpdateConfigToolState(6);
        QVERIFY(!ui.enablePlayerFailover->isEnabled());
        QVERIFY(ui.switchLockedReason->isVisible());
        tab->onUpdateConfigToolState(9);
        QVERIFY(ui.enablePlayerFailover->isEnabled());
        QVERIFY(ui.EnablePlayerFailover->isEnabled());
        QVERIFY(ui.switchLockedReason->isHidden());
        QCOMPARE(ui.enablePlayerFailover->toolTip(), QString());
        // Exactly two info lines mention "switch": state 6 locks again after 8 but adds no line,
        // and the release adds one.
        QCOMPARE(log.messages(QtInfoMsg).filter(QStringLiteral("switch")),
                 (QStringList{QStringLiteral("Player failover switch locked: ") + reason,
                              QStringLiteral("Player failover switch free again")}));
    }

    void instructions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<quint32>("ownAddress");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        // The player's address as a 32-bit value, used by index 2's text; the row with 0 expects
        // 0.0.0.0.
        const quint32 player = vyxrecord::ipv4(QStringLiteral("10.43.21.11"));
        QTest::newRow("0") << 0 << player << "page"
                           << "Connect HDMI1 Of VYX" << orange;
        QTest::newRow("1") << 1 << player << "page"
                           << "Connect unused port of this display to HDMI 2 from redundant VYX" << purple;
        QTest::newRow("2") << 2 << player << "page"
                           << "Disconnect HDMI2 on 10.43.21.11 on the display attached to HDMI2" << orange;
        QTest::newRow("2 without address") << 2 << 0u << "page"
                                           << "Disconnect HDMI2 on 0.0.0.0 on the display attached to HDMI2" << orange;
        QTest::newRow("3") << 3 << player << "page"
                           << "Disable Persistent Display Emulation" << orange;
        QTest::newRow("4") << 4 << player << "page"
                           << "Enable Persistent Display Emulation" << orange;
        QTest::newRow("5") << 5 << player << "page"
                           << "Display connected to both HDMI ports of the same VYX. Replace last cable connected to "
                              "HDMI2 of another VYX"
                           << orange;
        // Indices 6, 7 and -1 keep the earlier text and an empty style. They only change the page
        // and emit no instructionShown.
        QTest::newRow("6") << 6 << player << "playerFailoverPage"
                           << "earlier"
                           << "";
        QTest::newRow("7") << 7 << player << "pageFailoverDisable"
                           << "earlier"
                           << "";
        QTest::newRow("-1") << -1 << player << "pageFailoverDisable"
                            << "earlier"
                            << "";
    }
    void instructions()
    {
        QFETCH(int, index);
        QFETCH(quint32, ownAddress);
        QFETCH(QString, page);
        QFETCH(QString, text);
        QFETCH(QString, style);
        address = ownAddress;
        ui.tabWidget->setCurrentWidget(ui.tab_status);
        // Starting on another tab and on the disable page shows that each index switches both.
        ui.stackedWidget->setCurrentWidget(ui.pageFailoverDisable);
        ui.message->setText(QStringLiteral("earlier"));
        tab->OnShowHDMIPortMessage(index);
        QCOMPARE(currentTab(), QStringLiteral("playerFailover"));
        QCOMPARE(currentPage(), page);
        QCOMPARE(ui.message->text(), text);
        QCOMPARE(ui.message->styleSheet(), style);
        // instructionShown fires only for the indices that show the instruction page.
        QCOMPARE(instructionSpy->count(), page == QStringLiteral("page") ? 1 : 0);
        if (page == QStringLiteral("page"))
            QVERIFY(ui.message->wordWrap());
    }

    void instructionsFollowTheToolsLock()
    {
        ui.enablePlayerFailover->setChecked(false);
        tab->onUpdateConfigToolState(8);
        ui.enablePlayerFailover->setEnabled(true);
        ui.enablePlayerFailover->setChecked(false);
        // Index 9 has no row in the instruction table. Under the lock from state 8 it must still
        // leave both switches disabled and the check set.
        tab->OnShowHDMIPortMessage(9);
        QVERIFY(!ui.enablePlayerFailover->isEnabled());
        QVERIFY(ui.enablePlayerFailover->isChecked());
        QVERIFY(!ui.EnablePlayerFailover->isEnabled());
        tab->onUpdateConfigToolState(9);
        ui.enablePlayerFailover->setEnabled(false);
        // Once state 9 has freed the tool, index 0 must re-enable a switch that was disabled by
        // hand.
        tab->OnShowHDMIPortMessage(0);
        QVERIFY(ui.enablePlayerFailover->isEnabled());
        QVERIFY(ui.EnablePlayerFailover->isEnabled());
    }

    void storedInstructionAtStart_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("shown");
        // Stored states 1, 2, 5 and 7 bring the instruction back at start; states 0, 3, 6 and 8
        // leave the drawing page.
        for (const int state : {1, 2, 5, 7})
            QTest::addRow("state %d", state) << state << true;
        for (const int state : {0, 3, 6, 8})
            QTest::addRow("state %d", state) << state << false;
    }
    void storedInstructionAtStart()
    {
        QFETCH(int, state);
        QFETCH(bool, shown);
        // Display 4 is stored, so a restored instruction must carry index 4's text, "Enable
        // Persistent Display Emulation".
        storeDeviceState(state, 4, 0);
        ui.stackedWidget->setCurrentWidget(ui.playerFailoverPage);
        tab->showDisplayMessage();
        // Resets the file straight after the call, before any comparison can fail, so later tests
        // start from state 0.
        storeDeviceState(0, 0, 0);
        QCOMPARE(currentPage(), shown ? QStringLiteral("page") : QStringLiteral("playerFailoverPage"));
        QCOMPARE(ui.message->text(), shown ? QStringLiteral("Enable Persistent Display Emulation") : QString());
    }

    void oneCrossWiringWarningAtATime()
    {
        tab->showIncorrectConnection();
        // The second call must keep the single box rather than open another.
        tab->showIncorrectConnection();
        QCOMPARE(visibleBoxes().size(), 1);
        QMessageBox *box = visibleBoxes().at(0);
        QCOMPARE(box->text(), QStringLiteral("Incorrect Connections, Please make connections in cross way"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Vesk VYX Tarsel Suite"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // Non-modal: the window keeps working beside it.
        QCOMPARE(box->windowModality(), Qt::NonModal);
        // A tool state change closes the warning, and a later call opens it again.
        tab->onUpdateConfigToolState(8);
        QVERIFY(visibleBoxes().isEmpty());
        tab->showIncorrectConnection();
        QCOMPARE(visibleBoxes().size(), 1);
    }

    void startShowsTheStoredSwitch_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("configStatus");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("page");
        QTest::newRow("on, tool idle") << 1 << 0 << true << true << "playerFailoverPage";
        QTest::newRow("off, tool idle") << 0 << 0 << false << true << "pageFailoverDisable";
        // A running tool (status 1) disables the switch and keeps playerFailoverPage even though
        // failover is stored off.
        QTest::newRow("off, tool running") << 0 << 1 << false << false << "playerFailoverPage";
    }
    void startShowsTheStoredSwitch()
    {
        QFETCH(int, stored);
        QFETCH(int, configStatus);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(QString, page);
        storeFailoverValue(stored);
        storeDeviceState(0, 0, configStatus);
        tab->initAdvancedTab();
        // The state is reset before the checks, so a failed comparison leaves no running tool for
        // later tests.
        storeDeviceState(0, 0, 0);
        QCOMPARE(ui.enablePlayerFailover->isChecked(), checked);
        QCOMPARE(ui.enablePlayerFailover->isEnabled(), enabled);
        QCOMPARE(currentPage(), page);
        QVERIFY(settingSpy->isEmpty());
    }

    void dismissingTheConfirmationKeepsFailoverOn_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("No") << "No";
        QTest::newRow("close button") << "close";
        QTest::newRow("Escape") << "Escape";
    }
    void dismissingTheConfirmationKeepsFailoverOn()
    {
        QFETCH(QString, answer);
        tab->initAdvancedTab();
        // Makes the tab holding the switch current so the mouse click reaches it.
        ui.tabWidget->setCurrentIndex(2);
        QVERIFY(ui.enablePlayerFailover->isChecked());

        // The click unchecks the box at once; the question opens afterwards, hence the QTRY wait.
        QTest::mouseClick(ui.enablePlayerFailover, Qt::LeftButton);
        QVERIFY(!ui.enablePlayerFailover->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(confirmation.isVisible(), patience::busyMachineMs);
        // Masks the flags so only Dialog and FramelessWindowHint are required and any others are
        // ignored.
        QCOMPARE(confirmation.windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint),
                 Qt::Dialog | Qt::FramelessWindowHint);
        // Nothing stored, written or sent while the question is open.
        QVERIFY(settingSpy->isEmpty());
        QCOMPARE(fileFailoverValue(), 1);
        QCOMPARE(store()->getPlayerFailOverValue(), 1);
        QCOMPARE(currentPage(), QStringLiteral("playerFailoverPage"));

        // Three ways of dismissing; each must restore the check mark and send nothing.
        if (answer == QStringLiteral("No"))
            QTest::mouseClick(confirmationUi.button_No_OnPFChange, Qt::LeftButton);
        else if (answer == QStringLiteral("close"))
            QTest::mouseClick(confirmationUi.closepfobutton, Qt::LeftButton);
        else
            QTest::keyClick(&confirmation, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!confirmation.isVisible(), patience::busyMachineMs);
        QVERIFY(ui.enablePlayerFailover->isChecked());
        QVERIFY(settingSpy->isEmpty());
        QCOMPARE(fileFailoverValue(), 1);
        QCOMPARE(currentPage(), QStringLiteral("playerFailoverPage"));
    }

    void yesSwitchesFailoverOffAndATickOnAgain()
    {
        // The service stores each change it is sent; the window's value follows it, in
        // memory too, whatever the file held when the window wrote its own fields.
        connect(tab.get(), &FailoverTab::notifyPlayerFailoverSettingChange, this,
                [this](bool enabled) { writeFailoverValue(enabled ? 1 : 0); });
        // The lambda connected above stands in for the service, rewriting the file with each value
        // the tab emits.
        tab->initAdvancedTab();
        ui.tabWidget->setCurrentIndex(2);
        QTest::mouseClick(ui.enablePlayerFailover, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(confirmation.isVisible(), patience::busyMachineMs);
        QVERIFY(settingSpy->isEmpty());
        // Yes must emit false once, show the disable page, and bring both store and file to 0.
        QTest::mouseClick(confirmationUi.buttonYesOnPFChange, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!confirmation.isVisible(), patience::busyMachineMs);
        QCOMPARE(settingSpy->count(), 1);
        QCOMPARE(settingSpy->at(0).at(0).toBool(), false);
        QVERIFY(!ui.enablePlayerFailover->isChecked());
        QCOMPARE(currentPage(), QStringLiteral("pageFailoverDisable"));
        QCOMPARE(store()->getPlayerFailOverValue(), 0);
        QCOMPARE(fileFailoverValue(), 0);

        // Switching back on asks nothing: the signal fires at once with true, and store and file
        // return to 1.
        QTest::mouseClick(ui.enablePlayerFailover, Qt::LeftButton);
        QVERIFY(!confirmation.isVisible());
        QCOMPARE(settingSpy->count(), 2);
        QCOMPARE(settingSpy->at(1).at(0).toBool(), true);
        QCOMPARE(currentPage(), QStringLiteral("playerFailoverPage"));
        QCOMPARE(store()->getPlayerFailOverValue(), 1);
        QCOMPARE(fileFailoverValue(), 1);
    }
};

// QTEST_MAIN creates a QApplication, which the shown windows and message boxes need.
QTEST_MAIN(TestFailoverTab)
#include "tst_failovertab.moc"
