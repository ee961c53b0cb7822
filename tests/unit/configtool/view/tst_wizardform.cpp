// The generated forms of the configuration tool's window and its notice: the controls
// the window code addresses by name, their exact texts and their start states, and
// the slots bound to them by name.

#include "ui_dialog.h"
#include "ui_mainwindow.h"
#include "view/dialog.h"

#include <QMainWindow>
#include <QTest>

namespace {

// The form's title label and first tab text end in this character, so expected texts are built
// with it; a compare against the visible text alone would fail.
const QString zeroWidthSpace = QString(QChar(0x200B));

// A window with every slot the real window binds by name.
class SlotProbe : public QMainWindow
{
    Q_OBJECT

public:
    // Each slot appends its control's name here in call order, so slotsBoundByName can compare the
    // whole sequence at once.
    QStringList calls;

public Q_SLOTS:
    // The on_<objectName>_<signal> names let the connectSlotsByName call made inside setupUi bind
    // these slots, so they must exist on the window before initTestCase runs setupUi.
    void on_closebutton_clicked() { calls << QStringLiteral("closebutton"); }
    void on_minimizeButton_clicked() { calls << QStringLiteral("minimizeButton"); }
    void on_pushButton_Next_clicked() { calls << QStringLiteral("pushButton_Next"); }
    void on_resetVYXButton_clicked() { calls << QStringLiteral("resetVYXButton"); }
    void on_pushButtonNextOnPrimaryConfig_clicked() { calls << QStringLiteral("pushButtonNextOnPrimaryConfig"); }
    void on_primaryStartover_clicked() { calls << QStringLiteral("primaryStartover"); }
    // The int is the check state as stateChanged emits it: 2 when checked, 0 when unchecked.
    void on_checkBoxConfirmPrimaryConnections_stateChanged(int state)
    {
        calls << QStringLiteral("checkBoxConfirmPrimaryConnections %1").arg(state);
    }
    void on_pushButtonStartFromOverFailover_clicked() { calls << QStringLiteral("pushButtonStartFromOverFailover"); }
    void on_pushButtonSummaryStartOver_clicked() { calls << QStringLiteral("pushButtonSummaryStartOver"); }
};

} // namespace

// All test functions share one window and one Ui_MainWindow, built once in initTestCase and run in
// declaration order. Any state a function changes is seen by the functions after it.
class TestWizardForm : public QObject
{
    Q_OBJECT

private:
    // The window is a SlotProbe rather than a plain QMainWindow so that binding by name finds a
    // slot for each control.
    SlotProbe window;
    // setupUi parents every widget into window, and ui keeps only pointers to them. Declared after
    // window, it is destroyed first and deletes nothing.
    Ui_MainWindow ui;

    // findChild searches the whole tree and returns null when no child has this name.
    QWidget *control(const QString &name) const { return window.findChild<QWidget *>(name); }

private Q_SLOTS:
    // Runs once before every other test function. Building the form here binds the probe's slots,
    // so slotsBoundByName depends on it.
    void initTestCase() { ui.setupUi(&window); }

    void windowFrame()
    {
        QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(window.windowTitle(), QStringLiteral("MainWindow"));
        QCOMPARE(window.windowModality(), Qt::ApplicationModal);
        QCOMPARE(window.size(), QSize(1589, 444));
        QCOMPARE(window.minimumSize(), QSize(0, 50));
        QCOMPARE(window.maximumSize(), QSize(1613, 1062));
        QCOMPARE(window.centralWidget(), ui.centralwidget);
    }

    // One row per control the window code addresses by name. The control's name is also the row
    // tag. The text defaults to an empty string, which is what controls listed without a text must
    // hold.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("text");
        // Names and class names are plain ASCII, so fromLatin1 is enough for them.
        const auto row = [](const char *name, const char *className, const QString &text = QString()) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className) << text;
        };
        // Texts go through UTF-8 so the en dash in the title survives.
        const auto s = [](const char *text) { return QString::fromUtf8(text); };

        row("frame", "QFrame");
        row("label_3", "QLabel");
        // The expected title carries the trailing zero-width space the form puts there.
        row("label", "QLabel", s("VESK VYX Tarsel Suite \u2013 Configuration Tool") + zeroWidthSpace);
        row("minimizeButton", "QPushButton");
        row("closebutton", "QPushButton");
        row("frame_2", "QFrame");
        row("tabWidget", "QTabWidget");
        row("tab", "QWidget");
        row("listWidget", "QListWidget");
        row("tab_2", "QWidget");
        row("line_2", "Line");
        row("frame_3", "QFrame");
        row("vyxdiscoveryIcon", "QLabel");
        row("discoverToPrimaryLine", "Line");
        row("configureHDMIPorticon", "QLabel");
        row("primaryToFailoverLine", "Line");
        row("configureFailoverLabel", "QLabel");
        row("failoverToSummaryLine", "Line");
        row("PairFailovericon", "QLabel");
        // Leading and trailing blanks are part of these texts and are compared exactly.
        row("discoverStateLabel", "QLabel", s("     Discover"));
        row("configurePrimaryLabel", "QLabel", s("Configure Primary"));
        row("configureFailoverStateLabel", "QLabel", s("Configure Failover    "));
        row("SummaryLabel", "QLabel", s("Summary      "));
        row("stackedWidget", "QStackedWidget");
        row("version", "QLabel", s("Version Info : "));

        row("pageDiscover", "QWidget");
        row("labelNetoworkSetupHeader", "QLabel", s("          Network Setup"));
        row("networkSetupLabel", "QLabel");
        row("label_4", "QLabel");
        row("line_6", "Line");
        row("labelVyxParticpantHeader", "QLabel", s("         Choose VYX Participants"));
        // Rich text is compared as the whole HTML string, so any markup change in the form fails
        // this row.
        row("labelNoVYXFound", "QLabel",
            s("<html><head/><body><ul style=\"margin-top: 0px; margin-bottom: 0px; margin-left: 0px; margin-right: "
              "0px; -qt-list-indent: 1;\"><li style=\" margin-top:12px; margin-bottom:12px; margin-left:0px; "
              "margin-right:0px; -qt-block-indent:0; text-indent:0px;\">No VYX discovered. Follow network "
              "instructions.</li></ul></body></html>"));
        row("tableViewVYXDiscovery", "QTableView");
        row("resetVYXButton", "QPushButton", s("Reset"));
        row("pushButton_Next", "QPushButton", s("Next"));

        row("pagePrimaryConfigure", "QWidget");
        row("line_7", "Line");
        row("labelPrimaryConfigHeader", "QLabel", s("Primary Configuration"));
        row("labelPrimaryConfiguration", "QLabel");
        row("checkBoxConfirmPrimaryConnections", "QCheckBox");
        row("labelCheckBoxLabel", "QLabel", s("Confirm you have primary displays connected."));
        row("line_8", "Line");
        row("labelPrimaryConfigIllustrationHeader", "QLabel", s("Primary Configuration Illustration"));
        row("graphicsViewPrimaryAnnimation", "QGraphicsView");
        row("primaryStartover", "QPushButton", s("Start Over"));
        row("pushButtonNextOnPrimaryConfig", "QPushButton", s("Next"));

        row("pageFailOverConfigure", "QWidget");
        row("line_9", "Line");
        row("labelFailoverConfigHeader", "QLabel", s("Failover Configuration"));
        row("labelFailoverConfigurationLeft", "QLabel");
        row("line_10", "Line");
        row("labelFailoverConfigurationHeader", "QLabel", s("Failover Configuration Illustration"));
        row("graphicsViewSecondaryAnnimation", "QGraphicsView");
        row("pushButtonStartFromOverFailover", "QPushButton", s("Start Over"));

        row("pageSummary", "QWidget");
        row("tableWidget_2", "QTableWidget");
        row("line_12", "Line");
        row("labelTopologyHeader", "QLabel", s("Topology"));
        row("line_14", "Line");
        row("tableWidget", "QTableWidget");
        row("line_15", "Line");
        row("graphicsView", "QGraphicsView");
        row("labelTopologyCompleteMessage", "QLabel",
            s("<html><head/><body><p>Player Failover configuration is complete!<br/>A reference image of above "
              "topology has been saved and can be viewed under the saved topology tab.<br/></p></body></html>"));
        row("pushButtonSummaryStartOver", "QPushButton", s("Start Over"));
    }

    // Every control exists once under its name, of its class, with its text, and nothing
    // starts hidden or disabled: what the user sees at run time is the window code's doing.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, text);

        // findChildren searches the whole tree. Expecting exactly one match also catches a
        // duplicated name, which would make lookups by name ambiguous.
        const QList<QWidget *> found = window.findChildren<QWidget *>(name);
        QCOMPARE(found.size(), 1);
        QWidget *widget = found.first();
        // uic makes a "Line" a QFrame; the class name of the .ui stays visible as its shape.
        if (className == QLatin1String("Line")) {
            // Because uic builds a Line as a QFrame, its class cannot be checked by name. An HLine
            // or VLine shape stands for it instead.
            auto *line = qobject_cast<QFrame *>(widget);
            QVERIFY(line);
            QVERIFY(line->frameShape() == QFrame::HLine || line->frameShape() == QFrame::VLine);
        } else {
            QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
        }
        // Only widgets that have a text property are compared. A QCheckBox row with no text
        // therefore requires an empty box text, since its caption lives in a separate label.
        if (widget->metaObject()->indexOfProperty("text") >= 0)
            QCOMPARE(widget->property("text").toString(), text);
        // Pages other than the current one are hidden by their stack; what is on them is not.
        QWidget *page = widget;
        // Walks up until the parent is the stack, or there is no parent. The result is the
        // widget's page, or the window for controls outside the stack.
        while (page->parentWidget() && !qobject_cast<QStackedWidget *>(page->parentWidget()))
            page = page->parentWidget();
        // isVisibleTo ignores whether the page itself is shown, so controls on non-current pages
        // still pass. It only fails if something between the control and its page is hidden.
        QVERIFY(page == widget || widget->isVisibleTo(page));
        QVERIFY(widget->isEnabled());
    }

    // The title and the first tab end in an invisible zero-width space.
    void invisibleEndings()
    {
        // Guards against the trailing character being dropped: the bare title must not match.
        QVERIFY(ui.label->text() != QString::fromUtf8("VESK VYX Tarsel Suite \u2013 Configuration Tool"));
        QVERIFY(ui.label->text().endsWith(zeroWidthSpace));
        QCOMPARE(ui.tabWidget->count(), 2);
        QCOMPARE(ui.tabWidget->tabText(0), QStringLiteral("Saved Topologies") + zeroWidthSpace);
        QCOMPARE(ui.tabWidget->tabText(1), QStringLiteral("New"));
        QCOMPARE(ui.tabWidget->widget(0), ui.tab);
        QCOMPARE(ui.tabWidget->widget(1), ui.tab_2);
    }

    // Shows the shared window, so the functions after this one run on a visible window.
    void startsOnTheDiscoveryPageOfTheNewTab()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(ui.pageDiscover->isVisible());
        QVERIFY(ui.tab_2->isVisible());
        QCOMPARE(ui.tabWidget->currentIndex(), 1);
        QCOMPARE(ui.stackedWidget->count(), 4);
        QCOMPARE(ui.stackedWidget->currentIndex(), 0);
        QCOMPARE(ui.stackedWidget->widget(0), ui.pageDiscover);
        QCOMPARE(ui.stackedWidget->widget(1), ui.pagePrimaryConfigure);
        QCOMPARE(ui.stackedWidget->widget(2), ui.pageFailOverConfigure);
        QCOMPARE(ui.stackedWidget->widget(3), ui.pageSummary);
        // The close button is the default button, so Enter in the window triggers it.
        QVERIFY(ui.closebutton->isDefault());
        QVERIFY(!ui.checkBoxConfirmPrimaryConnections->isChecked());
    }

    void toolTips()
    {
        QCOMPARE(ui.discoverStateLabel->toolTip(),
                 QStringLiteral("<html><head/><body><p>Temporary text</p></body></html>"));
        QCOMPARE(ui.configurePrimaryLabel->toolTip(),
                 QStringLiteral("<html><head/><body><p>Temporary Text</p></body></html>"));
        // Both labels share one tooltip string.
        QCOMPARE(ui.configureFailoverStateLabel->toolTip(), ui.configurePrimaryLabel->toolTip());
        QCOMPARE(ui.pushButton_Next->toolTip(),
                 QStringLiteral("<p><span style=\" font-size:12pt; background-color:#13212d;\">Select at least 2 VYX "
                                "for configure player failover</span></p>"));
    }

    // The pair table's header is a real data row, with a blank middle cell. item returns null for
    // that cell, which is why it is checked with QVERIFY rather than through its text.
    void summaryPairHeader()
    {
        QCOMPARE(ui.tableWidget_2->columnCount(), 3);
        QCOMPARE(ui.tableWidget_2->rowCount(), 1);
        QCOMPARE(ui.tableWidget_2->verticalHeaderItem(0)->text(), QStringLiteral("New Row"));
        QCOMPARE(ui.tableWidget_2->item(0, 0)->text(), QStringLiteral("VYX Name"));
        QCOMPARE(ui.tableWidget_2->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
        QVERIFY(!ui.tableWidget_2->item(0, 1));
        QCOMPARE(ui.tableWidget_2->item(0, 2)->text(), QStringLiteral("Failover VYX Name"));
        QCOMPARE(ui.tableWidget->columnCount(), 3);
        QCOMPARE(ui.tableWidget->rowCount(), 0);
        // The view has no scene rect from the form. The topology scene is set on it later by the
        // window code.
        QCOMPARE(ui.graphicsView->sceneRect(), QRectF(0, 0, 0, 0));
    }

    // The pictures the form names are compiled into the program.
    void picturesLoad()
    {
        // The failure message is the label's object name, so a missing picture names its label.
        for (QLabel *label : {ui.label_3, ui.vyxdiscoveryIcon, ui.configureHDMIPorticon, ui.configureFailoverLabel,
                              ui.PairFailovericon, ui.label_4})
            QVERIFY2(!label->pixmap().isNull(), qPrintable(label->objectName()));
    }

    // Each of the nine slots is bound to its control by name.
    void slotsBoundByName()
    {
        // Cleared so the compare sees only the calls made here, whatever ran before.
        window.calls.clear();
        // The probe lives in the test thread, so each click runs its slot before the next click.
        // The recorded order therefore equals the order of this list.
        for (QPushButton *button : {ui.closebutton, ui.minimizeButton, ui.pushButton_Next, ui.resetVYXButton,
                                    ui.pushButtonNextOnPrimaryConfig, ui.primaryStartover,
                                    ui.pushButtonStartFromOverFailover, ui.pushButtonSummaryStartOver})
            button->click();
        // Checking and then unchecking emits stateChanged twice, once with 2 and once with 0. It
        // also leaves the box unchecked as it started.
        ui.checkBoxConfirmPrimaryConnections->setChecked(true);
        ui.checkBoxConfirmPrimaryConnections->setChecked(false);
        QCOMPARE(window.calls,
                 QStringList({"closebutton", "minimizeButton", "pushButton_Next", "resetVYXButton",
                              "pushButtonNextOnPrimaryConfig", "primaryStartover", "pushButtonStartFromOverFailover",
                              "pushButtonSummaryStartOver", "checkBoxConfirmPrimaryConnections 2",
                              "checkBoxConfirmPrimaryConnections 0"}));
    }

    // The notice dialog is built without a parent. It stays non-modal after show, and it floats
    // frameless above other windows.
    void noticeDialog()
    {
        Dialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.size(), QSize(293, 148));
        QVERIFY(!dialog.isModal());
        QVERIFY(!dialog.parent());
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(dialog.styleSheet(), QStringLiteral("background-color: rgb(24,42,57);\n"));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(label);
        QCOMPARE(label->text(), QString());
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        // setText reaches the inner label, which starts empty and centres its text.
        dialog.setText(QStringLiteral("Waiting for the players"));
        QCOMPARE(label->text(), QStringLiteral("Waiting for the players"));
        dialog.show();
        QVERIFY(!dialog.isModal());
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order. The moc
// include is needed because the Q_OBJECT classes are declared in this .cpp.
QTEST_MAIN(TestWizardForm)
#include "tst_wizardform.moc"
