// The generated forms of the monitoring window: the controls the window code addresses by name,
// with their exact texts and start states.

#include "ui_dialog.h"
#include "ui_mainwindow.h"
#include "ui_pfodialog.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// The label_21 row compares this rich text exactly, markup and double space included, so any
// change to the form's text for that label fails the controls test.
const QString kAlwaysShow = QStringLiteral(
    "<html><head/><body><p>Always show  Vesk VYX Tarsel Suite Application on system restart</p></body></html>");

// The text a control shows: a line edit's placeholder while it is empty, otherwise its text.
QString shownText(const QWidget *widget)
{
    // QLineEdit is checked first so that an empty edit reports its placeholder, e.g.
    // destinationURLtomonitorLineEdit has no text and yields "Destination URL to monitor".
    // QTextEdit has no "text" property, so its plain text is read instead.
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText();
    // A widget without a "text" property, such as QTableView or QStackedWidget, gives an invalid
    // QVariant, which converts to an empty string; this is why those rows expect QString().
    return widget->property("text").toString();
}

// A window with slots named after the form's controls, as the real window has them.
class SlotProbe : public QMainWindow
{
    Q_OBJECT

public:
    // Slots append their names here in the order they fire, so slotsBindByObjectName can compare
    // both which slots ran and in what sequence.
    QStringList calls;

public Q_SLOTS:
    // The on_<objectName>_<signal> names let setupUi's connectSlotsByName wire these slots to the
    // form's controls; if a control's object name changes, nothing connects and its entry is
    // missing from calls.
    void on_addApplication_pressed() { calls << QStringLiteral("addApplication"); }
    void on_viewLogs_pressed() { calls << QStringLiteral("viewLogs"); }
    void on_closebutton_clicked() { calls << QStringLiteral("closebutton"); }
    // The index argument is recorded as well, so a call made as setCurrentIndex(2) shows up as
    // "tabWidget 2" and proves that the signal's argument arrived.
    void on_tabWidget_currentChanged(int index) { calls << QStringLiteral("tabWidget %1").arg(index); }
    void on_hdmiport_currentIndexChanged(int index) { calls << QStringLiteral("hdmiport %1").arg(index); }
    void on_enableWDT_clicked() { calls << QStringLiteral("enableWDT"); }
    void on_addServerPushButton_clicked() { calls << QStringLiteral("addServerPushButton"); }
};

} // namespace

// One window is built once and shared by every test that reads it. The slot test and the dialog
// tests build their own widgets, so they never change it.
class TestMainWindowForm : public QObject
{
    Q_OBJECT

private:
    // m_window owns every widget that setupUi creates. The pointers in m_ui are valid only while
    // m_window lives.
    QMainWindow m_window;
    // Ui_MainWindow is the generated form class. It holds the pointers the tests use to reach
    // controls directly by member name.
    Ui_MainWindow m_ui;

private Q_SLOTS:
    // This runs once before all tests, so each test sees the form in the state setupUi left it,
    // never shown on screen.
    void initTestCase() { m_ui.setupUi(&m_window); }

    void windowFrame()
    {
        QCOMPARE(m_window.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(m_window.windowTitle(), QStringLiteral("MainWindow"));
        QCOMPARE(m_window.size(), QSize(1471, 596));
        QCOMPARE(m_window.minimumSize(), QSize(0, 50));
        // The height is Qt's default maximum widget size. The width is a fixed value set in the
        // form, and it is compared as it stands.
        QCOMPARE(m_window.maximumSize(), QSize(11111111, 16777215));
        QCOMPARE(m_window.centralWidget(), m_ui.centralwidget);
    }

    // Each row names one control by object name; that name also serves as the row's tag in test
    // output.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        // Enabled defaults to true and checked to false, so only rows that differ pass them, e.g.
        // enablePlayerFailover is disabled but checked.
        const auto row = [](const char *name, const char *className, const QString &text, bool enabled = true,
                            bool checked = false) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className) << text << enabled
                                << checked;
        };
        // The texts are read as UTF-8 so the "…" in the HDMI port labels compares correctly;
        // reading them as Latin-1 would garble that character.
        const auto s = [](const char *text) { return QString::fromUtf8(text); };
        row("label_3", "QLabel", QString());
        row("label", "QLabel", s("VESK VYX Tarsel Suite"));
        row("closebutton", "QPushButton", QString());
        row("label_2", "QLabel",
            s("1. To start monitoring, click on Add and choose your application.\n"
              "2. To pause monitoring, uncheck the Monitor Application checkbox.\n"
              "3. To remove application monitor, select the application and click Remove.\n"
              "4. Enter a timeout value (between 60-300 seconds) the utility should wait to restart an unresponsive "
              "application.\n"
              "5. Select a value to restart entire system after number of application failures."));
        // Trailing newlines and spaces here and in the rows below are part of the form's texts,
        // and the comparison is exact.
        row("label_10", "QLabel", s("Status Indicator\n"));
        row("label_24", "QLabel", QString());
        row("label_18", "QLabel", s("Running"));
        row("label_16", "QLabel", s("Not Running"));
        row("label_17", "QLabel", s("Not Responding"));
        row("label_12", "QLabel", s("Not Monitored"));
        row("statusTable", "QTableView", QString());
        row("addApplication", "QPushButton", s("Add"));
        row("removeApplication", "QPushButton", s("Remove"));
        row("stopMonitoringAll", "QPushButton", s("Stop Monitoring All"));
        row("viewLogs", "QPushButton", s("View Logs "));
        row("stackedWidget", "QStackedWidget", QString());
        row("message", "QLabel", QString());
        row("label_4", "QLabel", s("Player Failover Feature is Disabled."));
        row("label_5", "QLabel", s("          To Enable"));
        row("labelToEnablePFGuildline", "QLabel", QString());
        row("label_13", "QLabel", s("Network Setup"));
        row("labelNetworkSetupImage", "QLabel", QString());
        row("label_29", "QLabel", s("HDMI Hardware Diagnostic"));
        row("label_30", "QLabel", s("Application Settings"));
        row("label_19", "QLabel", s("System HDMI Status"));
        row("HDMIproperty", "QPushButton", s("Get HDMI display connectivity properties from all ports"));
        row("label_6", "QLabel", s("Number of the HDMI ports on the system:"));
        row("numberOfHdmiPort", "QLabel", s("<number of hdmi port>"));
        row("label_7", "QLabel", s("HDMI ports connected to displays:"));
        row("hdmiPortConnectedToDisplay", "QLabel", s(" <HDMI_p1, …, HDMI_p8>\n"));
        row("label_8", "QLabel", s("HDMI Ports in the VYX supporting HDMI CEC:"));
        row("CECSupportedHDMI", "QLabel", s(" < HDMI_p1, …, HDMI_p8>\n"));
        row("groupBox_2", "QGroupBox", QString());
        row("label_20", "QLabel", s("HDMI CEC Command"));
        // A combo box that ends an entry too long for it in an ellipsis.
        row("hdmiCECCommand", "ElidingComboBox", QString());
        row("label_9", "QLabel", s("HDMI port:"));
        row("hdmiport", "QComboBox", QString());
        row("executeCECCommand", "QPushButton", s("Execute"));
        row("humanReadable", "QRadioButton", s("Human Readable"), true, true);
        row("hexdata", "QRadioButton", s("Hex Data"));
        row("commandoutput", "QTextEdit", QString());
        row("humanRedableOutput", "QTextEdit", QString());
        row("label_11", "QLabel", s("Error Code :"));
        row("errorOutput", "QTextEdit", QString());
        // The check boxes have no text of their own; the wording sits in separate labels, such as
        // label_21 and label_31.
        row("showWDT", "QCheckBox", QString(), true, true);
        row("label_21", "QLabel", kAlwaysShow);
        row("enableWDT", "QCheckBox", QString(), true, true);
        row("label_31", "QLabel", s("Enable Hardware Watchdog Timer"));
        row("enablePlayerFailover", "QCheckBox", QString(), false, true);
        // findChild matches object names case-sensitively, so this label and the
        // enablePlayerFailover check box above are found as distinct widgets.
        row("EnablePlayerFailover", "QLabel", s("Enable Player Failover"), false);
        row("label_41", "QLabel", s("Destination address acknowledgement "));
        row("label_15", "QLabel", s("Connectivity Status"));
        row("label_50", "QLabel", s("Confirmed"));
        row("label_43", "QLabel", s("Not Confirmed"));
        row("label_51", "QLabel", s("Not Monitored"));
        row("label_22", "QLabel", s("Network Status LED"));
        row("label_57", "QLabel", s("Access to all addresses"));
        row("label_60", "QLabel", s("No access to any address"));
        row("label_62", "QLabel", s("Access to only some addresses"));
        row("remoteServerTable", "QTableView", QString());
        row("destinationURLtomonitorLineEdit", "QLineEdit", s("Destination URL to monitor"));
        row("addServerPushButton", "QPushButton", s("+"));
        row("removeServerPushButton", "QPushButton", s("-"));
        row("label_53", "QLabel", s("Refresh inverval [seconds]:"));
        row("lineEditRefreshInterval", "QLineEdit", s("nn"));
    }

    // findChild searches all descendants of the window recursively, so the controls can sit at any
    // depth inside tabs, pages and layouts.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        const auto *widget = m_window.findChild<QWidget *>(name);
        // This stops the row before a null widget would be dereferenced below.
        QVERIFY2(widget, "missing");
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
        QCOMPARE(shownText(widget), text);
        QCOMPARE(widget->isEnabled(), enabled);
        // Widgets without a "checked" property yield an invalid QVariant, which reads as false;
        // this matches the row default.
        QCOMPARE(widget->property("checked").toBool(), checked);
        // The window is never shown, so isVisible would be false for every control; isHidden tests
        // only whether the widget was explicitly hidden.
        QVERIFY(!widget->isHidden());
    }

    void legendPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::newRow("title icon") << "label_3"
                                    << ":/resources/vesk-images/appicon/Application.png";
        QTest::newRow("running") << "label_26"
                                 << ":/resources/vesk-images/statusindicator/blue1.png";
        QTest::newRow("not running") << "label_28"
                                     << ":/resources/vesk-images/statusindicator/yellow1.png";
        QTest::newRow("not responding") << "label_25"
                                        << ":/resources/vesk-images/statusindicator/red1.png";
        QTest::newRow("not monitored") << "label_27"
                                       << ":/resources/vesk-images/statusindicator/grey1.png";
        QTest::newRow("confirmed") << "label_42"
                                   << ":/resources/vesk-images/statusindicator/trans-green-icon.png";
        QTest::newRow("not confirmed") << "label_44"
                                       << ":/resources/vesk-images/statusindicator/red1.png";
        QTest::newRow("server not monitored") << "label_52"
                                              << ":/resources/vesk-images/statusindicator/grey1.png";
        QTest::newRow("all addresses") << "label_58"
                                       << ":/resources/vesk-images/LED/Rectangle_Green_64x64.png";
        QTest::newRow("no address") << "label_59"
                                    << ":/resources/vesk-images/LED/Rectangle_Yellow_64x64.png";
        QTest::newRow("some addresses") << "label_61"
                                        << ":/resources/vesk-images/LED/LED-Green_Amber.gif";
        QTest::newRow("network setup") << "labelNetworkSetupImage"
                                       << ":/resources/vesk-images/NetworkEnvironment/NetworkEnvironment4x.png";
    }

    // Pixmaps are compared through QImage because QImage has content equality.
    void legendPictures()
    {
        QFETCH(QString, name);
        QFETCH(QString, picture);
        const auto *label = m_window.findChild<QLabel *>(name);
        QVERIFY(label);
        // The label must stretch its picture to the label's size.
        QVERIFY(label->hasScaledContents());
        QCOMPARE(label->pixmap().toImage(), QPixmap(picture).toImage());
        // Two null images compare equal, so without this check a missing resource paired with a
        // label without a picture would still pass the comparison above.
        QVERIFY(!label->pixmap().isNull());
    }

    // Texts are collected by index, so the comparison catches wrong order and wrong count as well
    // as wrong wording.
    void comboItemsInOrder()
    {
        const QStringList commands = {
            QStringLiteral("Get physical and logical addresses from the display connected through..."),
            QStringLiteral("Get EDID information from the display connected through..."),
            QStringLiteral("Query display power state from..."),
            QStringLiteral("Set the display's HDMI input to where this system is connected to via..."),
        };
        QStringList shown;
        for (int i = 0; i < m_ui.hdmiCECCommand->count(); ++i)
            shown << m_ui.hdmiCECCommand->itemText(i);
        QCOMPARE(shown, commands);
        shown.clear();
        for (int i = 0; i < m_ui.hdmiport->count(); ++i)
            shown << m_ui.hdmiport->itemText(i);
        QCOMPARE(shown, QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
        // A non-editable combo box lets the user pick only one of the listed commands.
        QVERIFY(!m_ui.hdmiCECCommand->isEditable());
    }

    void tabsAndStartPages()
    {
        const QStringList pages = {"tab_status", "playerFailover", "tab", "RemoteServerMonitor"};
        const QStringList texts = {"Application Monitor", "Player Failover", "Advanced", "Remote Server Monitor"};
        // This checks the count first, so the loop below cannot index past the last tab.
        QCOMPARE(m_ui.tabWidget->count(), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(m_ui.tabWidget->widget(i)->objectName(), pages[i]);
            QCOMPARE(m_ui.tabWidget->tabText(i), texts[i]);
        }
        QCOMPARE(m_ui.tabWidget->currentIndex(), 0);
        // The stacked widget must start on its first page, "page", and hold the three pages in the
        // order listed.
        QCOMPARE(m_ui.stackedWidget->currentWidget(), m_ui.page);
        const QStringList stacked = {"page", "playerFailoverPage", "pageFailoverDisable"};
        for (int i = 0; i < stacked.size(); ++i)
            QCOMPARE(m_ui.stackedWidget->widget(i)->objectName(), stacked[i]);
    }

    // The failover code deletes these layouts and the line by name on platforms without failover.
    void layoutsTheWindowCodeAddresses()
    {
        // indexOf returns -1 for anything that is not a direct item of that layout, so each line
        // also pins down where in the nesting the item sits.
        QVERIFY(m_ui.PlayerFailoverlayout->indexOf(m_ui.enablePlayerFailover) >= 0);
        QVERIFY(m_ui.PlayerFailoverlayout->indexOf(m_ui.EnablePlayerFailover) >= 0);
        QVERIFY(m_ui.verticalLayout->indexOf(m_ui.PlayerFailoverlayout) >= 0);
        QVERIFY(m_ui.verticalLayout_2->indexOf(m_ui.groupBox) >= 0);
        QVERIFY(m_ui.verticalLayout_2->indexOf(m_ui.groupBox_2) >= 0);
        QCOMPARE(m_ui.line_5->frameShape(), QFrame::VLine);
    }

    void onlyTheTitleBarButtonIsDefault()
    {
        // findChildren is recursive, so this covers every push button in the window.
        const QList<QPushButton *> buttons = m_window.findChildren<QPushButton *>();
        // Without this check an empty list would make the loop pass with nothing tested.
        QVERIFY(!buttons.isEmpty());
        for (const QPushButton *button : buttons)
            QCOMPARE(button->isDefault(), button == m_ui.closebutton);
    }

    // A separate SlotProbe window is used so the shared window keeps its start state. The recorded
    // order matches the order of actions below.
    void slotsBindByObjectName()
    {
        SlotProbe probe;
        Ui_MainWindow ui;
        ui.setupUi(&probe);
        QTest::mouseClick(ui.addApplication, Qt::LeftButton);
        QTest::mouseClick(ui.viewLogs, Qt::LeftButton);
        QTest::mouseClick(ui.closebutton, Qt::LeftButton);
        // currentChanged fires only on a real change. The tab starts at 0 in tabsAndStartPages, so
        // moving to 2 emits it.
        ui.tabWidget->setCurrentIndex(2);
        ui.hdmiport->setCurrentIndex(3);
        QTest::mouseClick(ui.enableWDT, Qt::LeftButton);
        QTest::mouseClick(ui.addServerPushButton, Qt::LeftButton);
        QCOMPARE(probe.calls, QStringList({"addApplication", "viewLogs", "closebutton", "tabWidget 2", "hdmiport 3",
                                           "enableWDT", "addServerPushButton"}));
    }

    // The Ok button must reach the dialog's accepted signal through the form's own connections,
    // and exactly once per click.
    void advancedSettingsDialog()
    {
        QDialog dialog;
        Ui_Dialog ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.objectName(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Advanced Settings"));
        QCOMPARE(dialog.size(), QSize(375, 106));
        QCOMPARE(ui.label->text(), QStringLiteral("ABCD"));
        QVERIFY(ui.label_2->text().isEmpty());
        QCOMPARE(ui.buttonBox->standardButtons(), QDialogButtonBox::Ok);
        QCOMPARE(ui.buttonBox->geometry(), QRect(0, 30, 361, 71));
        QCOMPARE(ui.label_2->geometry(), QRect(0, 0, 80, 61));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QTest::mouseClick(ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
    }

    // Only the empty close button may be the default, so pressing Enter does not answer Yes or No.
    void failoverConfirmationDialog()
    {
        QDialog dialog;
        Ui_PFOdialog ui;
        ui.setupUi(&dialog);
        QCOMPARE(dialog.objectName(), QStringLiteral("PFOdialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog.size(), QSize(575, 193));
        QCOMPARE(dialog.maximumSize(), QSize(1000, 193));
        QCOMPARE(ui.buttonYesOnPFChange->text(), QStringLiteral("Yes"));
        QCOMPARE(ui.button_No_OnPFChange->text(), QStringLiteral("No"));
        QVERIFY(ui.closepfobutton->text().isEmpty());
        QVERIFY(ui.closepfobutton->isDefault());
        QVERIFY(!ui.buttonYesOnPFChange->isDefault());
        QVERIFY(!ui.button_No_OnPFChange->isDefault());
        QCOMPARE(ui.label->text(),
                 QStringLiteral("<html><head/><body><p align=\"justify\">Disabling Player Failover will allow the "
                                "failover VYX to take over the display of this VYX and stream the primary content of "
                                "this VYX. Are you sure you would want this behaviour ?</p></body></html>"));
    }
};

QTEST_MAIN(TestMainWindowForm)
#include "tst_mainwindowform.moc"
