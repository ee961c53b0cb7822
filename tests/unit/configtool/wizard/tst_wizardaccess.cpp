// The wizard window for a person without a pointer, with a screen reader, or with another
// palette: a whole run of two players by keys alone, every control named in the accessibility
// tree, the focus visible wherever it goes, and the tool tips readable. The window runs its
// machine in this process (in a private network namespace: it binds the command and
// announcement ports); announcements are injected as the discovery controller delivers them.

#include "accessibletree.h"
#include "colourcontrast.h"
#include "commandqueuecapture.h"
#include "keyboardperson.h"
#include "patience.h"
#include "screenshots.h"
#include "standinopener.h"
#include "tooldatafolder.h"
#include "wizardrunplayers.h"
#include "wizardwindowfixture.h"

#include "configuration/wizardcontroller.h"
#include "discovery/vyxdiscoverymodel.h"
#include "view/dialog.h"
#include "wizard/mainwindow.h"
#include "wizard/primaryportwalk.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace wizardrunplayers;
using keyboardperson::focusName;
using keyboardperson::press;

namespace {

// The contrast between what a drawn box shows most (its background) and the pixel of it
// that stands out most from that (its text).
double textContrast(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background))
            background = it.key();
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = qMax(best, colourcontrast::ratio(QColor(background), QColor(it.key())));
    return best;
}

// What a screen reader offers a person to act on or to read in a table: buttons, boxes, tabs,
// fields, tables, lists and their cells, as it speaks them.
QString spokenControls(QWidget *window)
{
    static const QList<QAccessible::Role> controls{
        QAccessible::PushButton, QAccessible::CheckBox, QAccessible::PageTab, QAccessible::EditableText,
        QAccessible::Table,      QAccessible::Cell,     QAccessible::List,    QAccessible::ListItem};
    QStringList spoken;
    for (const accessibletree::Node &node : accessibletree::visibleNodes(window)) {
        if (controls.contains(node.role))
            spoken << accessibletree::spoken(node);
    }
    return spoken.join(QLatin1Char('\n'));
}

} // namespace

class WizardAccessTest : public QObject, private WizardWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void wholeRunByKeys();
    void screenReaderNamesEveryControl();
    void toolTipsReadableUnderEveryPalette_data();
    void toolTipsReadableUnderEveryPalette();

private:
    // The two players on the discovery page, ticked or not.
    bool discoverTwo(bool tick);
    // From the failover page, the players cable their ring and store it until the summary shows.
    bool ringStoredUntilTheSummary();
    // A key, after which the focus must show where it went.
    void pressSeeing(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Tab to the widget, the focus showing at every stop on the way.
    void tabSeeing(const QWidget *target);
};

void WizardAccessTest::initTestCase()
{
    QVERIFY2(openWindow(2), qPrintable(capture->error()));
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("version")->text(), QStringLiteral("v4.0.0.6"), patience::busyMachineMs);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void WizardAccessTest::cleanupTestCase()
{
    window.reset();
}

bool WizardAccessTest::discoverTwo(bool tick)
{
    PrimaryPortWalk::firsttimeconfigcheck = true;
    child<QTabWidget>("tabWidget")->setCurrentIndex(1);
    if (!startOver())
        return false;
    announce(announced(1));
    announce(announced(2));
    VYXDiscoveryModel *model = WizardController::getInst()->getVyxdiscoverymodel();
    for (int row = 0; tick && row < 2; ++row)
        model->setData(model->index(row, 0), 1, Qt::EditRole);
    return model->rowCount() == 2;
}

bool WizardAccessTest::ringStoredUntilTheSummary()
{
    return storeRingOfTwo(*capture, [this] { return page() == QStringLiteral("pageSummary"); });
}

void WizardAccessTest::pressSeeing(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QVERIFY(press(key, modifiers));
    QString why;
    QVERIFY2(keyboardperson::focusShown(&why), qPrintable(why));
}

void WizardAccessTest::tabSeeing(const QWidget *target)
{
    for (int presses = 0; presses < 20 && QApplication::focusWidget() != target; ++presses)
        pressSeeing(Qt::Key_Tab);
    QCOMPARE(focusName(), target->objectName());
}

// A technician on a keyboard alone configures two players: Tab reaches the discovery table,
// the arrows move between the players, Space ticks them, Return presses the focused button,
// the confirmation is ticked by Space, the summary's rows are read with the arrows, and the
// saved picture is renamed, viewed and deleted from its row. Wherever the focus goes, it shows.
void WizardAccessTest::wholeRunByKeys()
{
    StandInOpener opener;
    QVERIFY(opener.isValid());
    data.clear();
    QVERIFY(discoverTwo(false));
    auto *table = child<QTableView>("tableViewVYXDiscovery");
    VYXDiscoveryModel *model = WizardController::getInst()->getVyxdiscoverymodel();

    // One Tab round of the discovery page reaches the table, leaves it and comes back.
    QVERIFY(keyboardperson::tabTo(table));
    QCOMPARE(keyboardperson::tabRound(), (QStringList{"resetVYXButton", "minimizeButton", "closebutton",
                                                      "qt_tabwidget_tabbar", "tableViewVYXDiscovery"}));
    QVERIFY(screenshots::save(window.get(), QStringLiteral("keys-discovery-table-focused.png")));

    // The arrows move between the players' boxes; Space ticks the current one, on its box or
    // on its caption.
    pressSeeing(Qt::Key_Home);
    QCOMPARE(table->currentIndex(), model->index(0, 0));
    pressSeeing(Qt::Key_Space);
    pressSeeing(Qt::Key_Down);
    QCOMPARE(table->currentIndex(), model->index(1, 0));
    pressSeeing(Qt::Key_Right);
    QCOMPARE(table->currentIndex(), model->index(1, 1));
    pressSeeing(Qt::Key_Space);
    QCOMPARE(discoveryrows::tickedRows(*model), (QList<int>{0, 1}));
    pressSeeing(Qt::Key_Up);
    pressSeeing(Qt::Key_Left);
    QCOMPARE(table->currentIndex(), model->index(0, 0));
    pressSeeing(Qt::Key_Space);
    QCOMPARE(discoveryrows::tickedRows(*model), (QList<int>{1}));
    pressSeeing(Qt::Key_Space);
    QCOMPARE(discoveryrows::tickedRows(*model), (QList<int>{0, 1}));
    QVERIFY(screenshots::save(window.get(), QStringLiteral("keys-discovery-two-ticked.png")));

    // Return presses Next, once the focus is on it.
    tabSeeing(child<QPushButton>("pushButton_Next"));
    QVERIFY(screenshots::save(window.get(), QStringLiteral("keys-next-focused.png")));
    capture->take();
    pressSeeing(Qt::Key_Return);
    QCOMPARE(page(), QStringLiteral("pagePrimaryConfigure"));

    // Both walks passed at once: the box to confirm takes the focus as it shows.
    auto *confirm = child<QCheckBox>("checkBoxConfirmPrimaryConnections");
    QTRY_VERIFY_WITH_TIMEOUT(confirm->isVisible(), patience::busyMachineMs);
    QCOMPARE(focusName(), confirm->objectName());
    QString why;
    QVERIFY2(keyboardperson::focusShown(&why), qPrintable(why));
    QVERIFY(screenshots::save(window.get(), QStringLiteral("keys-primary-confirm-focused.png")));
    pressSeeing(Qt::Key_Space);
    QVERIFY(confirm->isChecked());
    QCOMPARE(keyboardperson::tabRound(),
             (QStringList{"primaryStartover", "pushButtonNextOnPrimaryConfig", "minimizeButton", "closebutton",
                          "qt_tabwidget_tabbar", "checkBoxConfirmPrimaryConnections"}));
    tabSeeing(child<QPushButton>("pushButtonNextOnPrimaryConfig"));
    pressSeeing(Qt::Key_Return);
    QCOMPARE(page(), QStringLiteral("pageFailOverConfigure"));
    QCOMPARE(focusName(), QStringLiteral("pushButtonStartFromOverFailover"));
    QVERIFY(screenshots::save(window.get(), QStringLiteral("keys-failover-page.png")));

    QVERIFY(ringStoredUntilTheSummary());
    // The summary's pair table takes the focus; the arrows go through its rows.
    auto *pairs = child<QTableWidget>("tableWidget");
    QCOMPARE(focusName(), pairs->objectName());
    QVERIFY2(keyboardperson::focusShown(&why), qPrintable(why));
    QCOMPARE(pairs->rowCount(), 2);
    QCOMPARE(pairs->currentIndex().row(), 0);
    pressSeeing(Qt::Key_Down);
    QCOMPARE(pairs->currentIndex().row(), 1);
    QVERIFY(screenshots::save(window.get(), QStringLiteral("keys-summary.png")));

    // Ctrl+Tab shows the saved topologies, where the run's picture is renamed and viewed.
    pressSeeing(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(child<QTabWidget>("tabWidget")->currentIndex(), 0);
    auto *list = child<QListWidget>("listWidget");
    QCOMPARE(list->count(), 1);
    QWidget *row = list->itemWidget(list->item(0));
    const QString picture = row->findChild<QLabel *>("label")->text();
    QVERIFY(QFile::exists(data.path(picture)));
    tabSeeing(row->findChild<QPushButton *>("rename"));
    pressSeeing(Qt::Key_Return);
    auto *name = row->findChild<QLineEdit *>("lineEdit");
    QCOMPARE(focusName(), name->objectName());
    pressSeeing(Qt::Key_A, Qt::ControlModifier);
    QVERIFY(keyboardperson::type(QStringLiteral("lobby_ring")));
    QVERIFY(screenshots::save(window.get(), QStringLiteral("keys-renaming-the-picture.png")));
    QVERIFY(press(Qt::Key_Return));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(data.path(QStringLiteral("lobby_ring.png"))), patience::busyMachineMs);
    QVERIFY(!QFile::exists(data.path(picture)));
    tabSeeing(row->findChild<QPushButton *>("pushButton"));
    pressSeeing(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(opener.files(), QStringList{data.path(QStringLiteral("lobby_ring.png"))},
                              patience::busyMachineMs);
    tabSeeing(row->findChild<QPushButton *>("delete_"));
    QVERIFY(press(Qt::Key_Return));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(data.path(QStringLiteral("lobby_ring.png"))), patience::busyMachineMs);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("No saved configurations"));

    // Back to the run, and Start Over by keys.
    pressSeeing(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(child<QTabWidget>("tabWidget")->currentIndex(), 1);
    tabSeeing(child<QPushButton>("pushButtonSummaryStartOver"));
    pressSeeing(Qt::Key_Return);
    QCOMPARE(page(), QStringLiteral("pageDiscover"));
    QCOMPARE(focusName(), QStringLiteral("tableViewVYXDiscovery"));
}

// Every control and row reads as what a person reads on the screen: the players' boxes as
// check boxes with their state and player, the confirmation by its text, the buttons without
// text by what they do, the summary's rows and the saved pictures' buttons by their picture.
void WizardAccessTest::screenReaderNamesEveryControl()
{
    QVERIFY(discoverTwo(false));
    VYXDiscoveryModel *model = WizardController::getInst()->getVyxdiscoverymodel();
    QVERIFY(model->setData(model->index(1, 0), 1, Qt::EditRole));
    const QStringList frame{"push button: Minimize", "push button: Close"};
    const QStringList tabs{QStringLiteral("page tab: Saved Topologies\u200B"), "page tab: New"};
    QCOMPARE(
        spokenControls(window.get()),
        (frame
         + QStringList{"table: Choose VYX Participants", "cell: VYX-A: vesk-p1 (10.43.21.11), not checked",
                       "cell: VYX-A: vesk-p1 (10.43.21.11)", "cell: VYX-B: vesk-p2 (10.43.21.12), checked",
                       "cell: VYX-B: vesk-p2 (10.43.21.12)", "push button: Reset", "push button: Next, unavailable"}
         + tabs)
            .join(QLatin1Char('\n')));

    QVERIFY(model->setData(model->index(0, 0), 1, Qt::EditRole));
    child<QPushButton>("pushButton_Next")->click();
    auto *confirm = child<QCheckBox>("checkBoxConfirmPrimaryConnections");
    QTRY_VERIFY_WITH_TIMEOUT(confirm->isVisible(), patience::busyMachineMs);
    confirm->click();
    QCOMPARE(spokenControls(window.get()),
             (frame
              + QStringList{"check box: Confirm you have primary displays connected., checked",
                            "push button: Start Over", "push button: Next"}
              + tabs)
                 .join(QLatin1Char('\n')));

    capture->take();
    child<QPushButton>("pushButtonNextOnPrimaryConfig")->click();
    QVERIFY(ringStoredUntilTheSummary());
    QCOMPARE(spokenControls(window.get()),
             (frame
                 + QStringList{// the heading strip, then the pairs under it
                               "table: VYX Name, Failover VYX Name",
                               "cell: VYX Name",
                               "cell: ",
                               "cell: Failover VYX Name",
                               "table: VYX Name, Failover VYX Name",
                               "cell: VYX-A 10.43.21.11",
                               QStringLiteral("cell: \u2192"),
                               "cell: VYX-B 10.43.21.12",
                               "cell: VYX-B 10.43.21.12",
                               QStringLiteral("cell: \u2192"),
                               "cell: VYX-A 10.43.21.11",
                               "push button: Start Over"}
                 + tabs)
                 .join(QLatin1Char('\n')));

    // The saved pictures: each row read by its picture's name, and each of its buttons, which a
    // screen reader meets as the focus reaches them, tells whose it is.
    child<QTabWidget>("tabWidget")->setCurrentIndex(0);
    const QStringList pictures = data.names().filter(QStringLiteral("MAVO_TOPOLOGY_"));
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(spokenControls(window.get()),
             (frame + QStringList{"list: Saved Topologies", "list item: " + pictures.first()} + tabs)
                 .join(QLatin1Char('\n')));
    auto *list = child<QListWidget>("listWidget");
    QStringList savedRow;
    for (const accessibletree::Node &node : accessibletree::visibleNodes(list->itemWidget(list->item(0)))) {
        if (node.role == QAccessible::PushButton)
            savedRow << accessibletree::spoken(node) + QStringLiteral(" (") + node.description + QLatin1Char(')');
    }
    QCOMPARE(savedRow, (QStringList{"push button: Delete (" + pictures.first() + ")",
                                    "push button: Rename (" + pictures.first() + ")",
                                    "push button: View (" + pictures.first() + ")"}));
    child<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QVERIFY(startOver());
}

// The tool tips of the stepper's captions and of Next keep their texts and read at 4.5:1 or
// more, whatever palette the desktop gives the program, under the tool's own style sheet.
void WizardAccessTest::toolTipsReadableUnderEveryPalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QPalette dark(QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::ToolTipBase, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::ToolTipText, QColor(0xe0, 0xe0, 0xe0));
    QPalette highContrast(Qt::white, Qt::black);
    highContrast.setColor(QPalette::ToolTipBase, Qt::black);
    highContrast.setColor(QPalette::ToolTipText, Qt::yellow);
    QTest::newRow("default") << QApplication::style()->standardPalette();
    QTest::newRow("dark") << dark;
    QTest::newRow("high contrast") << highContrast;
}

void WizardAccessTest::toolTipsReadableUnderEveryPalette()
{
    QFETCH(QPalette, palette);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(palette);
    // As the tool's start sets it.
    qApp->setStyleSheet(
        QStringLiteral("QToolTip{background-color:rgb(36, 55, 72);color: rgb(255,255,255); border : none;}"));
    QVERIFY(discoverTwo(false));
    const auto toolTipOf = [this](QWidget *widget, const QString &picture) -> QString {
        QHelpEvent help(QEvent::ToolTip, widget->rect().center(), widget->mapToGlobal(widget->rect().center()));
        QApplication::sendEvent(widget, &help);
        QLabel *tip = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    if (top->inherits("QTipLabel") && top->isVisible())
                        tip = qobject_cast<QLabel *>(top);
                }
                return tip != nullptr;
            },
            patience::busyMachineMs);
        if (!shown)
            return QStringLiteral("no tool tip");
        const QImage drawn = tip->grab().toImage();
        screenshots::save(drawn, picture);
        const double ratio = textContrast(drawn);
        const QString text = tip->text();
        tip->hide();
        return ratio >= 4.5 ? text : QStringLiteral("%1 at %2:1").arg(text).arg(ratio, 0, 'f', 1);
    };
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    QCOMPARE(toolTipOf(child<QLabel>("discoverStateLabel"), "tooltip-discover-" + tag + ".png"),
             QStringLiteral("<html><head/><body><p>Temporary text</p></body></html>"));
    QCOMPARE(toolTipOf(child<QLabel>("configurePrimaryLabel"), "tooltip-primary-" + tag + ".png"),
             QStringLiteral("<html><head/><body><p>Temporary Text</p></body></html>"));
    QCOMPARE(toolTipOf(child<QLabel>("configureFailoverStateLabel"), "tooltip-failover-" + tag + ".png"),
             QStringLiteral("<html><head/><body><p>Temporary Text</p></body></html>"));
    // Next, grey while fewer than two players are ticked, and blue.
    const QString next = QStringLiteral("Select at least 2 VYX for configure player failover");
    QCOMPARE(toolTipOf(child<QPushButton>("pushButton_Next"), "tooltip-next-grey-" + tag + ".png"), next);
    QVERIFY(discoverTwo(true));
    QCOMPARE(toolTipOf(child<QPushButton>("pushButton_Next"), "tooltip-next-blue-" + tag + ".png"), next);
    qApp->setStyleSheet(QString());
    QApplication::setPalette(before);
}

QTEST_MAIN(WizardAccessTest)
#include "tst_wizardaccess.moc"
