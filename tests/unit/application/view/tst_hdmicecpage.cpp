// The HDMI diagnostic column driven through its slots, offscreen: the port survey,
// Execute across a command's results, the output switch and the error texts.

#include "view/cecresulttext.h"
#include "view/hdmicecpage.h"

#include "ui_mainwindow.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Returns a zeroed result whose first byte carries the exit code and whose second byte is 0x10.
// The code is cut to uint8_t, so 22 and 100 survive unchanged, while 256 would become 0.
wmi_output_t resultWithExitCode(int code)
{
    // Value-initialisation zeroes every byte, so the hex dump compared later depends only on the
    // two bytes set here.
    wmi_output_t data{};
    data.bytes[0] = uint8_t(code);
    data.bytes[1] = 0x10;
    return data;
}

} // namespace

class TestHdmiCecPage : public QObject
{
    Q_OBJECT

private:
    // Every fixture below is rebuilt in init and torn down in cleanup, so no test sees another
    // test's widgets, port list or recorded signals.
    std::unique_ptr<QMainWindow> window;
    Ui_MainWindow ui;
    std::unique_ptr<view::HdmiCecPage> page;
    std::unique_ptr<QSignalSpy> surveySpy;
    std::unique_ptr<QSignalSpy> invokeSpy;

    // Empty, or the lines of the decoded output.
    QString decoded() const { return ui.humanRedableOutput->toPlainText(); }

private Q_SLOTS:
    // The form must be set up before the page is built, because the page is handed the already
    // populated Ui_MainWindow. The spies come after the page because they need its address.
    void init()
    {
        window = std::make_unique<QMainWindow>();
        ui.setupUi(window.get());
        ui.tabWidget->setCurrentIndex(2);
        page = std::make_unique<view::HdmiCecPage>(ui);
        surveySpy = std::make_unique<QSignalSpy>(page.get(), &view::HdmiCecPage::notifyGetDisplayHDMIProperties);
        invokeSpy = std::make_unique<QSignalSpy>(page.get(), &view::HdmiCecPage::notifyWDTmethodInvoke);
        window->show();
    }

    // Teardown runs in reverse order. The spies watch the page, and the page works on widgets
    // owned by the window, so the window goes last.
    void cleanup()
    {
        invokeSpy.reset();
        surveySpy.reset();
        page.reset();
        window.reset();
    }

    // Stale output and a leftover port item are planted first, so the checks prove that
    // initHDMICECTab clears them as well as requesting the survey.
    void startAsksForThePortSurvey()
    {
        ui.humanRedableOutput->setPlainText(QStringLiteral("old"));
        ui.hdmiport->addItem(QStringLiteral("9"));
        page->initHDMICECTab();
        QCOMPARE(surveySpy->count(), 1);
        QVERIFY(ui.humanReadable->isChecked());
        QCOMPARE(ui.hdmiport->count(), 0);
        QVERIFY(ui.numberOfHdmiPort->text().isEmpty());
        QVERIFY(decoded().isEmpty());
        QVERIFY(!ui.humanRedableOutput->isHidden());
        QVERIFY(ui.commandoutput->isHidden());
        QCOMPARE(ui.commandoutput->styleSheet(),
                 QStringLiteral("font: 11pt \"Monospace\";color:rgb(255, 255, 255);background-color:  #000000;"));
    }

    // Each port n is shown as HDMI_pn, joined by commas in list order. An empty list leaves the
    // label empty and the command group disabled.
    void portSurvey_data()
    {
        QTest::addColumn<QList<int>>("ports");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("commandsEnabled");
        QTest::newRow("ports 1 and 2") << QList<int>{1, 2} << "HDMI_p1,HDMI_p2" << QStringList{"1", "2"} << true;
        QTest::newRow("port 2") << QList<int>{2} << "HDMI_p2" << QStringList{"2"} << true;
        QTest::newRow("no display") << QList<int>{} << "" << QStringList{} << false;
    }
    void portSurvey()
    {
        QFETCH(QList<int>, ports);
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QFETCH(bool, commandsEnabled);
        // An earlier report of port 3 is sent first. The expected items and text then show that a
        // later report replaces the list instead of adding to it.
        page->onHDMIPortConnectedToDisplay({3});
        page->onNumberOfHDMIPortChange(2);
        page->onHDMIPortConnectedToDisplay(ports);
        page->onHDMICECSupported(ports);
        QCOMPARE(ui.numberOfHdmiPort->text(), QStringLiteral("2"));
        QCOMPARE(ui.hdmiPortConnectedToDisplay->text(), text);
        QCOMPARE(ui.CECSupportedHDMI->text(), text);
        QStringList shown;
        for (int i = 0; i < ui.hdmiport->count(); ++i)
            shown << ui.hdmiport->itemText(i);
        QCOMPARE(shown, items);
        QCOMPARE(ui.groupBox_2->isEnabled(), commandsEnabled);
    }

    // Maps each offered command text to its method id. A -1 would mark a command with no method,
    // and the expected list also pins the order of the entries.
    void everyOfferedCommandHasItsMethod()
    {
        QList<int> methods;
        for (int i = 0; i < ui.hdmiCECCommand->count(); ++i)
            methods << cecresulttext::methodOf(ui.hdmiCECCommand->itemText(i)).value_or(-1);
        QCOMPARE(methods, (QList<int>{201, 202, 206, 207}));
    }

    // Index 1 of ports {1, 2} selects port 2, and index 0 selects the first command, so the invoke
    // signal should carry (201, 2, 0).
    void executeWaitsForItsResult()
    {
        page->onHDMIPortConnectedToDisplay({1, 2});
        ui.hdmiport->setCurrentIndex(1);
        ui.hdmiCECCommand->setCurrentIndex(0);
        // Leftover error text that the click must clear.
        ui.errorOutput->setPlainText(QStringLiteral("Reserved"));
        QTest::mouseClick(ui.executeCECCommand, Qt::LeftButton);
        QCOMPARE(invokeSpy->count(), 1);
        QCOMPARE(invokeSpy->at(0), (QList<QVariant>{201, 2, 0}));
        QVERIFY(!ui.executeCECCommand->isEnabled());
        QVERIFY(ui.errorOutput->toPlainText().isEmpty());
        QCOMPARE(ui.commandoutput->styleSheet(), QStringLiteral("background-color: rgb(152, 152, 152);"));

        // Method 201's results in their order: dump, physical, logical, error code.
        const wmi_output_t result = resultWithExitCode(0);
        // An exit code of 0 lets the raw output through as a hex dump and re-enables Execute
        // before the decoded parts arrive.
        page->onCommandOutputReceived(result);
        QVERIFY(ui.executeCECCommand->isEnabled());
        QCOMPARE(ui.commandoutput->toPlainText(), cecresulttext::hexDump(result));
        page->onPhysicalAddressChanged(QStringLiteral("1.0.0.0"));
        page->onLogicalAddressChanged(4);
        page->onErrorOutputReceived(0);
        // Decoded parts are joined with a newline in arrival order: the physical address first,
        // then the logical one.
        QCOMPARE(decoded(), QStringLiteral("HDMI display's physical address: 1.0.0.0\n"
                                           "HDMI display's logical address: 4"));
        QCOMPARE(ui.errorOutput->toPlainText(), QStringLiteral("No Error"));
        QVERIFY(!ui.commandoutput->toPlainText().isEmpty());
        QVERIFY(ui.executeCECCommand->isEnabled());
    }

    void aFailedCommandLeavesOnlyItsErrorText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("22") << 22 << "Function not support";
        QTest::newRow("100") << 100 << "Reserved";
    }
    // After a nonzero exit code, neither the hex dump nor the later power status reaches the
    // output boxes. Only the error text for the code remains, and Execute is usable again.
    void aFailedCommandLeavesOnlyItsErrorText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QTest::mouseClick(ui.executeCECCommand, Qt::LeftButton);
        page->onCommandOutputReceived(resultWithExitCode(code));
        page->onDisplayDevicePowerStatusChanged(1);
        page->onErrorOutputReceived(code);
        QCOMPARE(ui.errorOutput->toPlainText(), text);
        QVERIFY(ui.commandoutput->toPlainText().isEmpty());
        QVERIFY(decoded().isEmpty());
        QVERIFY(ui.executeCECCommand->isEnabled());
    }

    // Requesting the survey while a command is pending does not re-enable Execute. Only a command
    // result followed by its error code does.
    void aSilentServiceIsLeftByAskingForTheSurvey()
    {
        QTest::mouseClick(ui.executeCECCommand, Qt::LeftButton);
        QVERIFY(!ui.executeCECCommand->isEnabled());
        QTest::mouseClick(ui.HDMIproperty, Qt::LeftButton);
        QCOMPARE(surveySpy->count(), 1);
        QVERIFY(!ui.executeCECCommand->isEnabled());
        page->onCommandOutputReceived(resultWithExitCode(0));
        page->onErrorOutputReceived(0);
        QVERIFY(ui.executeCECCommand->isEnabled());
    }

    // The kind column selects the slot: 0 for power, 1 for HPD in, 2 for HPD out. A power value of
    // 2 decodes to nothing, and HPD out 7 reads as disabled, so only 1 counts as enabled.
    void decodedResults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("power on") << 0 << 1 << "HDMI display power is On";
        QTest::newRow("power off") << 0 << 0 << "HDMI display power is Off";
        QTest::newRow("power 2") << 0 << 2 << "";
        QTest::newRow("hpd in 1") << 1 << 1 << "HPD_IN : ENABLED";
        QTest::newRow("hpd in 0") << 1 << 0 << "HPD_IN : DISABLED";
        QTest::newRow("hpd out 1") << 2 << 1 << "HPD_OUT : ENABLED";
        QTest::newRow("hpd out 7") << 2 << 7 << "HPD_OUT : DISABLED";
    }
    void decodedResults()
    {
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(QString, text);
        // Earlier text is planted so that each row, including the empty power-2 case, shows the
        // new result replacing the old one instead of being appended.
        ui.humanRedableOutput->setPlainText(QStringLiteral("earlier result"));
        if (kind == 0)
            page->onDisplayDevicePowerStatusChanged(value);
        else if (kind == 1)
            page->onHpdInChanged(value);
        else
            page->onHpdOutChanged(value);
        QCOMPARE(decoded(), text);
    }

    // Markup and entities come back unchanged from toPlainText, so display texts are set as plain
    // text and not rendered as rich text.
    void displayTextsStayPlainText()
    {
        const QString edid = QStringLiteral("<b>Panel</b>\nSN&lt;1&gt;\nABC");
        page->onEDIDInfoReceived(edid);
        QCOMPARE(decoded(), edid);
        page->onPhysicalAddressChanged(QStringLiteral("<i>1.0</i>"));
        QCOMPARE(decoded(), QStringLiteral("HDMI display's physical address: <i>1.0</i>"));
    }

    // The two radio buttons show exactly one of the two output views at a time.
    void theRadioButtonsChooseTheOutput()
    {
        QTest::mouseClick(ui.hexdata, Qt::LeftButton);
        QVERIFY(!ui.commandoutput->isHidden());
        QVERIFY(ui.humanRedableOutput->isHidden());
        QTest::mouseClick(ui.humanReadable, Qt::LeftButton);
        QVERIFY(ui.commandoutput->isHidden());
        QVERIFY(!ui.humanRedableOutput->isHidden());
    }
};

QTEST_MAIN(TestHdmiCecPage)
#include "tst_hdmicecpage.moc"
