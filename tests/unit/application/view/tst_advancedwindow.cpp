// The monitoring window's Advanced and Player Failover tabs against a fake service
// in a private network namespace, on a real X server: the port survey, CEC results,
// "Save Unsuccessful!" while the service keeps being read, the configuration tool's
// instructions reaching a window put away, the cross-wiring warning, and the failover
// switch that tells the service only after Yes.

#include "applicationstorefiles.h"
#include "core/applicationmetatypes.h"
#include "core/wdtmain.h"
#include "fakeservicepeer.h"
#include "ipc/ipcmessagereceiver.h"
#include "patience.h"
#include "programdirectory.h"
#include "protocol/ipcmessageid.h"
#include "screenshots.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"
#include "settingssamples.h"
#include "view/mainwindow.h"
#include "view/systemtraywidget.h"
#include "wirebytes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <QtEndian>

#include <cstring>
#include <memory>

using wirebytes::le;

namespace {

// A base EDID block naming its display, with a serial-number descriptor.
wmi_output_t edidResult()
{
    // Zero-initialised, so every byte not set below stays 0; the hex dump check in
    // anEdidResultAndItsDump relies on bytes 0 to 7 reading 00 before the 10 AC pair.
    wmi_output_t data{};
    data.bytes[8] = 0x10; // manufacturer "DEL"
    data.bytes[9] = 0xAC;
    // Writes the tag three bytes into an 18-byte slot and the text from its sixth byte, without a
    // terminator; the zeroed block supplies what follows the text. Offsets 54 and 72 are the first
    // two slots, 18 bytes apart.
    const auto descriptor = [&data](int offset, unsigned char tag, const char *text) {
        data.bytes[offset + 3] = tag;
        std::memcpy(data.bytes + offset + 5, text, std::strlen(text));
    };
    descriptor(54, 0xFC, "Vesk Panel\n");
    descriptor(72, 0xFF, "SN-0042\n");
    return data;
}

// Only byte 0 carries the code, cut to 8 bits by the cast: 22 stays 22, while 300 would arrive as
// 44.
wmi_output_t failedWith(int exitCode)
{
    wmi_output_t data{};
    data.bytes[0] = uint8_t(exitCode);
    return data;
}

// PLAYER_FAILOVER_SETTING_CHANGE requests the service received, by their value.
QList<quint32> failoverSettingsSent(const QList<QByteArray> &requests)
{
    // Each request is parsed on its own, so value(0) yields a default when it holds no command.
    // The setting is the request's last four bytes read little-endian: a request ending 01 00 00
    // 00 gives 1.
    QList<quint32> values;
    for (const QByteArray &request : requests) {
        if (FakeServicePeer::commandsOf({request}).value(0) == PLAYER_FAILOVER_SETTING_CHANGE)
            values << qFromLittleEndian<quint32>(request.constData() + request.size() - 4);
    }
    return values;
}

// Matches a QMessageBox by its text, or any other top-level by a child QLabel named "label", so
// both the custom "Save Unsuccessful!" dialog and plain message boxes are found. Hidden widgets
// are skipped, so a dismissed dialog stops counting.
QList<QWidget *> visibleTopLevels(const QString &text)
{
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        auto *box = qobject_cast<QMessageBox *>(widget);
        auto *label = widget->findChild<QLabel *>(QStringLiteral("label"));
        if ((box && box->text() == text) || (!box && label && label->text() == text))
            found << widget;
    }
    return found;
}

} // namespace

// The slots run in declaration order against one window and one peer, and each leaves state the
// next expects: for instance, the failover box ends unchecked for
// aFailoverChangeTheServiceCouldNotStoreGoesBack.
class TestAdvancedWindow : public QObject
{
    Q_OBJECT

private:
    // Declared first, so it is destroyed after the peer and window, which cleanupTestCase resets
    // explicitly.
    ProgramDirectory programDirectory;
    std::unique_ptr<FakeServicePeer> peer;
    std::unique_ptr<view::MainWindow> window;

    // Aborts the whole run instead of returning null, so every caller dereferences the result
    // without a check.
    template <typename T>
    T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s in the window", name);
        return found;
    }

    QTabWidget *tabs() const { return child<QTabWidget>("tabWidget"); }
    // Tells which failover page is showing, by the object name of the stacked widget's current
    // page.
    QString currentPage() const { return child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }
    // close() hides the window, so this turns false after it, and true again once the window is
    // restored.
    bool inFront() const { return window->isVisible() && !window->isMinimized(); }

    // Pending events are processed first so the picture shows the latest repaint. A failed QVERIFY
    // here returns only from this helper and records the failure; the calling test goes on.
    void shoot(const QString &name)
    {
        QCoreApplication::processEvents();
        QVERIFY(screenshots::save(window.get(), name));
    }

    // The controls live on the Advanced tab, so it is selected first. The command is chosen by
    // combo index and the port by its text; findText gives -1 for an unknown port, which leaves no
    // port selected.
    void execute(int command, const QString &port)
    {
        tabs()->setCurrentWidget(child<QWidget>("tab"));
        child<QComboBox>("hdmiCECCommand")->setCurrentIndex(command);
        auto *ports = child<QComboBox>("hdmiport");
        ports->setCurrentIndex(ports->findText(port));
        QTest::mouseClick(child<QPushButton>("executeCECCommand"), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!screenshots::directory().isEmpty(), "VESK_SCREENSHOT_DIR not set");
        application::registerMetaTypes();
        installApplicationStoreFiles(programDirectory, false);
        // ServerMonitorCapability is switched off in the copied sample, and both files are written
        // before the controller is pointed here and before the window is built.
        QByteArray capability = settingssamples::of(XMLFileType::PLATFORM_CAPABILITY).valid;
        capability.replace("ServerMonitorCapability=\"1\"", "ServerMonitorCapability=\"0\"");
        programDirectory.write(settingsfiles::fileName(XMLFileType::PLATFORM_CAPABILITY), capability);
        programDirectory.write(settingsfiles::fileName(XMLFileType::ADVANCED_SETTINGS),
                               settingssamples::of(XMLFileType::ADVANCED_SETTINGS).valid);
        data::XMLReadWriteController::setProgramDirectory(programDirectory.path());
        peer = std::make_unique<FakeServicePeer>();
        QVERIFY2(peer->isListening(), "binds the suite's fixed ports: run in a private network namespace");
        // Canned answers per request id: two ports with displays, the EDID block, and a
        // power-state reply carrying exit code 22.
        peer->setWmiOutput(GET_SYSTEM_HDMI_PORT_PROPERTY_ID, FakeServicePeer::twoPortsWithDisplays());
        peer->setWmiOutput(GET_EDID_INFO_ON_HDMI_PORT_ID, edidResult());
        peer->setWmiOutput(GET_DISPLAY_DEVICE_POWER_STATE_ID, failedWith(22));

        // Built after the peer listens, so the survey the window runs at start reaches the fake.
        window = std::make_unique<view::MainWindow>();
        // A fixed size gives every screenshot the same dimensions on each run.
        window->resize(1400, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanupTestCase()
    {
        // The window goes before the peer it talks to.
        window.reset();
        peer.reset();
    }

    void theSurveyRunsAtStart()
    {
        // The survey answers asynchronously, hence the wait of up to ten seconds; the second port
        // appears in the combo as "2".
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("hdmiPortConnectedToDisplay")->text(),
                                  QStringLiteral("HDMI_p1,HDMI_p2"), 10000);
        QCOMPARE(child<QLabel>("numberOfHdmiPort")->text(), QStringLiteral("2"));
        QCOMPARE(child<QLabel>("CECSupportedHDMI")->text(), QStringLiteral("HDMI_p1"));
        auto *ports = child<QComboBox>("hdmiport");
        QCOMPARE(ports->count(), 2);
        QCOMPARE(ports->itemText(1), QStringLiteral("2"));
        QVERIFY(child<QWidget>("groupBox_2")->isEnabled());
        tabs()->setCurrentWidget(child<QWidget>("tab"));
        shoot(QStringLiteral("advanced-port-survey.png"));
    }

    void anEdidResultAndItsDump()
    {
        // Command index 1 on port "1". The expected text comes from the two descriptors and the
        // manufacturer bytes of edidResult.
        execute(1, QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(child<QTextEdit>("errorOutput")->toPlainText(), QStringLiteral("No Error"), 10000);
        QCOMPARE(child<QTextEdit>("humanRedableOutput")->toPlainText(),
                 QStringLiteral("Product Name    : Vesk Panel\nSerial Number    : SN-0042\nManufacturer ID    : DEL"));
        QVERIFY(child<QPushButton>("executeCECCommand")->isEnabled());
        shoot(QStringLiteral("advanced-edid.png"));

        // The hex view has a column header row, then rows prefixed "00 | " holding bytes 0 onward,
        // so bytes 8 and 9 show as 10 AC.
        QTest::mouseClick(child<QRadioButton>("hexdata"), Qt::LeftButton);
        const QString dump = child<QTextEdit>("commandoutput")->toPlainText();
        QVERIFY(dump.startsWith(QStringLiteral("0X   00 01 02")));
        QVERIFY(dump.contains(QStringLiteral("00 | 00 00 00 00 00 00 00 00 10 AC 00")));
        shoot(QStringLiteral("advanced-hexdump.png"));
        // Switched back so later tests read the human-readable output.
        QTest::mouseClick(child<QRadioButton>("humanReadable"), Qt::LeftButton);
    }

    void aFailedCommand()
    {
        execute(2, QStringLiteral("2"));
        QTRY_COMPARE_WITH_TIMEOUT(child<QTextEdit>("errorOutput")->toPlainText(),
                                  QStringLiteral("Function not support"), 10000);
        // On an error, neither output shows anything, and the button is enabled again so another
        // command can run.
        QVERIFY(child<QTextEdit>("humanRedableOutput")->toPlainText().isEmpty());
        QVERIFY(child<QTextEdit>("commandoutput")->toPlainText().isEmpty());
        QVERIFY(child<QPushButton>("executeCECCommand")->isEnabled());
        shoot(QStringLiteral("advanced-error-22.png"));
    }

    void saveUnsuccessfulKeepsTheServiceRead()
    {
        tabs()->setCurrentWidget(child<QWidget>("tab"));
        // With this status the checkbox save fails; the same click with {1, 1, 1} at the end of
        // this test must raise no dialog.
        peer->setAdvancedStatus({1, 1, 0});
        // Spying starts before any notice is sent, so the count begins at 0.
        QSignalSpy notices(wdt::WDTMain::getInst()->getIPCMessageReceiver(),
                           &ipc::IPCMessageReceiver::signalConfigStateFromService);
        QTest::mouseClick(child<QCheckBox>("showWDT"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(visibleTopLevels(QStringLiteral("Save Unsuccessful!")).size(), 1, 10000);
        QWidget *dialog = visibleTopLevels(QStringLiteral("Save Unsuccessful!")).at(0);
        QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        // Window-modal over the main window: it stays above it and blocks it alone.
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->parentWidget(), window.get());
        QVERIFY(dialog->windowHandle());
        QCOMPARE(dialog->windowHandle()->transientParent(), window->windowHandle());
        // Distance between the two centres: an offset of (15, 20) gives 35 and passes, which
        // leaves room for a window frame.
        const QPoint offset = dialog->geometry().center() - window->geometry().center();
        QVERIFY2(offset.manhattanLength() <= 40, "centred over the window");

        // The answer arrived in the socket's read path: later notices must still be read.
        for (int i = 0; i < 5; ++i)
            peer->sendDatagram(FakeServicePeer::notice(VYX_STATE, le(3)));
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 5, 10000);
        // Still open, so the five notices were read while the dialog was showing, not after it
        // closed.
        QVERIFY(dialog->isVisible());
        QVERIFY(screenshots::saveScreenShowing(dialog, QStringLiteral("save-unsuccessful.png")));

        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), patience::busyMachineMs);
        peer->setAdvancedStatus({1, 1, 1});
        QTest::mouseClick(child<QCheckBox>("showWDT"), Qt::LeftButton);
        // qWaitFor returns false when its second passes with no such dialog, which is the expected
        // outcome here.
        QVERIFY(
            !QTest::qWaitFor([] { return !visibleTopLevels(QStringLiteral("Save Unsuccessful!")).isEmpty(); }, 1000));
    }

    void anInstructionReachesAWindowPutAway()
    {
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!inFront(), patience::busyMachineMs);
        // The notice with value 0 brings the closed window back in front on the failover tab with
        // the first instruction; value 6 then moves it to the failover page.
        peer->sendDatagram(FakeServicePeer::notice(MANAGE_HDMI_PORT, le(0)));
        QTRY_VERIFY_WITH_TIMEOUT(inFront(), 10000);
        QCOMPARE(tabs()->currentWidget()->objectName(), QStringLiteral("playerFailover"));
        QCOMPARE(currentPage(), QStringLiteral("page"));
        QCOMPARE(child<QLabel>("message")->text(), QStringLiteral("Connect HDMI1 Of VYX"));
        shoot(QStringLiteral("instruction-0.png"));
        peer->sendDatagram(FakeServicePeer::notice(MANAGE_HDMI_PORT, le(6)));
        QTRY_COMPARE_WITH_TIMEOUT(currentPage(), QStringLiteral("playerFailoverPage"), 10000);
    }

    // The service reports wrong cabling once, when it begins (and again after it cleared).
    // The warning shows only on the visible failover tab: a report that came meanwhile is
    // shown when the person gets there; one the person closed stays closed until the next report.
    void crossWiringWarningOnlyOnTheVisibleFailoverTab()
    {
        const QString text = QStringLiteral("Incorrect Connections, Please make connections in cross way");
        tabs()->setCurrentWidget(child<QWidget>("tab_status"));
        // The first report arrives while the status tab shows, the second while the window is
        // closed; neither may show a warning yet.
        peer->sendDatagram(FakeServicePeer::notice(INCORRECT_CONNECTION));
        window->close();
        peer->sendDatagram(FakeServicePeer::notice(INCORRECT_CONNECTION));
        QVERIFY(!QTest::qWaitFor([&] { return !visibleTopLevels(text).isEmpty(); }, 1500));

        // Restored through the tray; the warning still waits because the status tab is current.
        window->systemTray()->notifyShowMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(inFront(), patience::busyMachineMs);
        QVERIFY(visibleTopLevels(text).isEmpty());
        tabs()->setCurrentWidget(child<QWidget>("playerFailover"));
        // Two reports came while away, yet exactly one box shows.
        QTRY_COMPARE_WITH_TIMEOUT(visibleTopLevels(text).size(), 1, 10000);
        QVERIFY(
            screenshots::saveScreenShowing(visibleTopLevels(text).at(0), QStringLiteral("incorrect-connection.png")));
        QTest::mouseClick(qobject_cast<QMessageBox *>(visibleTopLevels(text).at(0))->button(QMessageBox::Ok),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevels(text).isEmpty(), patience::busyMachineMs);
        // Closed, it stays closed while nothing new is reported, also when the tab is opened again.
        tabs()->setCurrentWidget(child<QWidget>("tab_status"));
        tabs()->setCurrentWidget(child<QWidget>("playerFailover"));
        QVERIFY(!QTest::qWaitFor([&] { return !visibleTopLevels(text).isEmpty(); }, 1500));

        peer->sendDatagram(FakeServicePeer::notice(INCORRECT_CONNECTION));
        peer->sendDatagram(FakeServicePeer::notice(INCORRECT_CONNECTION));
        QTRY_COMPARE_WITH_TIMEOUT(visibleTopLevels(text).size(), 1, 10000);
        // Both new reports have been handled by now: a second box must not stack on the first.
        QTest::qWait(300);
        QCOMPARE(visibleTopLevels(text).size(), 1);
        // Hidden rather than answered, so later lookups skip it.
        visibleTopLevels(text).at(0)->hide();
    }

    void theServiceHearsOfFailoverOffOnlyAfterYes()
    {
        tabs()->setCurrentWidget(child<QWidget>("tab"));
        auto *box = child<QCheckBox>("enablePlayerFailover");
        QVERIFY(box->isEnabled());
        // Enabled in the settings sample, so unchecking it is what asks for confirmation.
        QVERIFY(box->isChecked());
        QDialog *dialog = nullptr;
        // The confirmation dialog is a top-level found by object name; the last match wins.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("PFOdialog"))
                dialog = qobject_cast<QDialog *>(widget);
        }
        QVERIFY(dialog);
        // Cleared so only this test's requests are counted.
        peer->clearRequests();
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), patience::busyMachineMs);
        QVERIFY(screenshots::saveScreenShowing(dialog, QStringLiteral("failover-confirmation.png")));
        // The dialog is open, yet no setting has been sent.
        QVERIFY(failoverSettingsSent(peer->requests()).isEmpty());

        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("button_No_OnPFChange")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), patience::busyMachineMs);
        // No leaves the box checked and sends nothing.
        QVERIFY(box->isChecked());
        peer->anyRequestWithin(1000);
        QVERIFY(failoverSettingsSent(peer->requests()).isEmpty());

        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), patience::busyMachineMs);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("buttonYesOnPFChange")), Qt::LeftButton);
        // Comparing with a one-element list demands exactly one change request, carrying 0.
        QTRY_COMPARE_WITH_TIMEOUT(failoverSettingsSent(peer->requests()), QList<quint32>{0}, 10000);
        QVERIFY(!box->isChecked());
        tabs()->setCurrentWidget(child<QWidget>("playerFailover"));
        QCOMPARE(currentPage(), QStringLiteral("pageFailoverDisable"));
        shoot(QStringLiteral("failover-off-page.png"));
    }

    // The service answers that it could not store the switch (its disk is full): nothing was
    // switched, and the window says so and shows the setting that holds.
    void aFailoverChangeTheServiceCouldNotStoreGoesBack()
    {
        tabs()->setCurrentWidget(child<QWidget>("tab"));
        auto *box = child<QCheckBox>("enablePlayerFailover");
        // Left unchecked by the previous test; switching on sends 1 at once, without a
        // confirmation dialog.
        QVERIFY(!box->isChecked());
        peer->clearRequests();
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(failoverSettingsSent(peer->requests()), QList<quint32>{1}, 10000);
        QVERIFY(box->isChecked());
        // The service's answer to the switch; it differs from the stored answer below in its
        // second and last values.
        peer->sendDatagram(le(PLAYER_FAILOVER_SETTING_CHANGE) + le(0) + le(4) + le(0));
        QTRY_COMPARE_WITH_TIMEOUT(visibleTopLevels(QStringLiteral("Save Unsuccessful!")).size(), 1, 10000);
        QVERIFY(!box->isChecked());
        // The controller's stored value is back to 0, matching the box and the disabled page.
        QCOMPARE(data::XMLReadWriteController::Inst()->getPlayerFailOverValue(), 0);
        QCOMPARE(currentPage(), QStringLiteral("pageFailoverDisable"));
        QWidget *dialog = visibleTopLevels(QStringLiteral("Save Unsuccessful!")).at(0);
        QVERIFY(screenshots::saveScreenShowing(dialog, QStringLiteral("failover-not-stored.png")));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), patience::busyMachineMs);

        // Stored: it stays as the person set it, without a box.
        QTest::mouseClick(box, Qt::LeftButton);
        // The stored answer: no box within a second, and the box keeps the person's choice.
        peer->sendDatagram(le(PLAYER_FAILOVER_SETTING_CHANGE) + le(1) + le(4) + le(1));
        QVERIFY(
            !QTest::qWaitFor([] { return !visibleTopLevels(QStringLiteral("Save Unsuccessful!")).isEmpty(); }, 1000));
        QVERIFY(box->isChecked());
    }
};

// Builds a QApplication, as the widgets need, and runs the private slots in declaration order.
QTEST_MAIN(TestAdvancedWindow)
#include "tst_advancedwindow.moc"
