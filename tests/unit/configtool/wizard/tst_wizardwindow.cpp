// The wizard window running its machine in this process (in a private network namespace:
// it binds the command and announcement ports). Announcements are injected as the
// discovery controller delivers them; what the window queues is read off the wire by
// silent fake players. Pictures of the pages and notices go to the screenshot folder.

#include "commandqueuecapture.h"
#include "discoveryrows.h"
#include "logcapture.h"
#include "paintwatch.h"
#include "patience.h"
#include "screenshots.h"
#include "tooldatafolder.h"
#include "wizardrunplayers.h"
#include "wizardwindowfixture.h"

#include "configuration/wizardcontroller.h"
#include "discovery/multicastmessagecontroller.h"
#include "discovery/vyxdiscoverymodel.h"
#include "protocol/configurationstates.h"
#include "view/dialog.h"
#include "view/form.h"
#include "view/topologygeometry.h"
#include "wizard/mainwindow.h"
#include "wizard/primaryportwalk.h"

#include <QCheckBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QHostAddress>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <chrono>

using wizardrunplayers::addressOf;
using wizardrunplayers::announced;
using wizardrunplayers::configured;

namespace {

// The pixel rows holding text in the warning colour rgb(239, 41, 41), anti-aliased.
int warningRows(const QImage &image)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        bool warning = false;
        for (int x = 0; x < image.width() && !warning; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            warning = pixel.red() - qMax(pixel.green(), pixel.blue()) > 120;
        }
        rows += warning ? 1 : 0;
    }
    return rows;
}

// Which picture of the stepper a step's icon shows.
QString stepShown(const QLabel *icon)
{
    const QImage shown = icon->pixmap().toImage();
    for (const char *step : {"BeginCircle", "InProgressCircle", "CompletedCircle", "FailedCircle"}) {
        const QPixmap picture(QStringLiteral(":/Application_Phase3/resources/vesk-images/stepper/%1.png").arg(step));
        if (picture.scaled(icon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage() == shown)
            return QString::fromLatin1(step);
    }
    return QStringLiteral("<another picture>");
}

} // namespace

class WizardWindowTest : public QObject, private WizardWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void nextNeedsTwoToFourPlayers_data();
    void nextNeedsTwoToFourPlayers();
    void resetTellsTheTickedPlayers();
    void runWithThreePlayers();
    void startOverWhileChoosing();
    void noticesOfThePrimaryWalk();
    void oneCheckPerTickAfterStartOvers();
    void headersSitAboveTheirTexts();
    void wholeTickBoxTakesAClick_data();
    void wholeTickBoxTakesAClick();
    void repeatedAnnouncementsRedrawNothing();
    void drawingFitsItsView_data();
    void pagesShareTheirColumns();
    void drawingFitsItsView();
    void summaryOfARun_data();
    void summaryOfARun();
    void aBusySite();

private:
    void announce(const VYXData &player) { wizardrunplayers::announce(player); }
    void tick(int row);
    Dialog *notice();
};

void WizardWindowTest::initTestCase()
{
    QVERIFY2(openWindow(4), qPrintable(capture->error()));
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("version")->text(), QStringLiteral("v4.0.0.6"), 20000);
    QCOMPARE(page(), QStringLiteral("pageDiscover"));
    QVERIFY(!child<QPushButton>("pushButton_Next")->isEnabled());
}

void WizardWindowTest::cleanupTestCase()
{
    window.reset();
}

void WizardWindowTest::tick(int row)
{
    VYXDiscoveryModel *model = WizardController::getInst()->getVyxdiscoverymodel();
    QVERIFY(model->setData(model->index(row, 0), 1, Qt::EditRole));
}

Dialog *WizardWindowTest::notice()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<Dialog *>(widget))
            return dialog;
    }
    return nullptr;
}

void WizardWindowTest::nextNeedsTwoToFourPlayers_data()
{
    QTest::addColumn<int>("ticked");
    QTest::addColumn<bool>("nextEnabled");
    QTest::newRow("one") << 1 << false;
    QTest::newRow("two") << 2 << true;
    QTest::newRow("four") << 4 << true;
}

void WizardWindowTest::nextNeedsTwoToFourPlayers()
{
    QFETCH(int, ticked);
    QFETCH(bool, nextEnabled);
    QVERIFY(startOver());
    for (int n = 1; n <= 4; ++n)
        announce(announced(n));
    QVERIFY(!child<QLabel>("labelNoVYXFound")->isVisible());
    for (int row = 0; row < ticked; ++row)
        tick(row);
    QCOMPARE(child<QPushButton>("pushButton_Next")->isEnabled(), nextEnabled);
    QVERIFY(child<QPushButton>("resetVYXButton")->isEnabled());
    if (ticked == 2)
        QVERIFY(screenshots::save(window.get(), QStringLiteral("discovery-two-ticked.png")));
}

void WizardWindowTest::resetTellsTheTickedPlayers()
{
    QVERIFY(startOver());
    capture->take();
    for (int n = 1; n <= 3; ++n)
        announce(announced(n));
    tick(2);
    tick(0);
    child<QPushButton>("resetVYXButton")->click();
    // In discovery order, whatever the order of the ticks.
    QCOMPARE(capture->take().join(QLatin1Char('|')), addressOf(1) + " state 10|" + addressOf(3) + " state 10");
    QCOMPARE(WizardController::getInst()->getVyxdiscoverymodel()->rowCount(), 0);
    QVERIFY(child<QLabel>("labelNoVYXFound")->isVisible());
    QCOMPARE(page(), QStringLiteral("pageDiscover"));
}

void WizardWindowTest::runWithThreePlayers()
{
    PrimaryPortWalk::firsttimeconfigcheck = true;
    QVERIFY(startOver());
    capture->take();
    for (int n = 1; n <= 3; ++n)
        announce(announced(n));
    for (int row = 0; row < 3; ++row)
        tick(row);
    child<QPushButton>("pushButton_Next")->click();
    QCOMPARE(page(), QStringLiteral("pagePrimaryConfigure"));
    QStringList queued = capture->take();
    QCOMPARE(queued.mid(0, 3),
             QStringList({addressOf(1) + " state 8", addressOf(2) + " state 8", addressOf(3) + " state 8"}));
    // Two walks passed at once: six times state 0, and the box to confirm.
    QCOMPARE(queued.mid(3).filter(" state 0").size(), 6);
    QCOMPARE(queued.size(), 9);
    auto *confirm = child<QCheckBox>("checkBoxConfirmPrimaryConnections");
    QVERIFY(confirm->isVisible());
    QVERIFY(!child<QPushButton>("pushButtonNextOnPrimaryConfig")->isEnabled());

    confirm->setChecked(true);
    QVERIFY(child<QPushButton>("pushButtonNextOnPrimaryConfig")->isEnabled());
    child<QPushButton>("pushButtonNextOnPrimaryConfig")->click();
    QCOMPARE(page(), QStringLiteral("pageFailOverConfigure"));
    QCOMPARE(capture->take(),
             QStringList({addressOf(1) + " state 3", addressOf(1) + " primary VYX-A:_vesk-p1_(10.43.21.11)",
                          addressOf(2) + " state 3", addressOf(2) + " primary VYX-B:_vesk-p2_(10.43.21.12)",
                          addressOf(3) + " state 3", addressOf(3) + " primary VYX-C:_vesk-p3_(10.43.21.13)",
                          // The ring walk starts at once: the first player is asked to cable its second port.
                          addressOf(1) + " port 1", addressOf(1) + " state 1"}));

    // Start Over from the failover page: the old queue is dropped, the players hear on the
    // new channel that the tool stopped, and the table starts empty.
    IPCHandler *old = WizardController::getInst()->getHandler();
    child<QPushButton>("pushButtonStartFromOverFailover")->click();
    QVERIFY(WizardController::getInst()->getHandler() != old);
    QCOMPARE(page(), QStringLiteral("pageDiscover"));
    QCOMPARE(WizardController::getInst()->getVyxdiscoverymodel()->rowCount(), 0);
    QCOMPARE(capture->take(),
             QStringList({addressOf(1) + " state 9", addressOf(1) + " port 6", addressOf(2) + " state 9",
                          addressOf(2) + " port 6", addressOf(3) + " state 9", addressOf(3) + " port 6"}));
}

void WizardWindowTest::startOverWhileChoosing()
{
    QVERIFY(startOver());
    announce(announced(1));
    QCOMPARE(WizardController::getInst()->getVyxdiscoverymodel()->rowCount(), 1);
    QVERIFY(startOver());
    QVERIFY(child<QLabel>("labelNoVYXFound")->isVisible());
}

void WizardWindowTest::noticesOfThePrimaryWalk()
{
    QVERIFY(startOver());
    capture->take();
    announce(announced(1, 3, 0));
    announce(announced(2, 1, 3));
    tick(0);
    tick(1);
    QVERIFY(screenshots::save(window.get(), QStringLiteral("discovery-topology-ticked.png")));
    // Off the screen's middle, so that a notice over the screen's middle shows as such.
    const QPoint place = window->pos();
    window->move(331, 180);
    child<QPushButton>("pushButton_Next")->click();
    QCOMPARE(capture->take(), QStringList({addressOf(1) + " state 8", addressOf(2) + " state 8",
                                           addressOf(1) + " port 2", addressOf(1) + " state 1"}));
    Dialog *box = notice();
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->findChild<QLabel *>("label")->text(), QStringLiteral("Disconnect HDMI2 from VYX (10.43.21.11)"));
    QVERIFY(screenshots::saveScreenShowing(box, QStringLiteral("notice-disconnect-hdmi2.png")));

    // The person pulls the second cable of player 1; the next tick moves on to player 2.
    announce(announced(1, 1, 0));
    QTRY_COMPARE_WITH_TIMEOUT(box->findChild<QLabel *>("label")->text(),
                              QStringLiteral("VYX(10.43.21.12) will reboot \n to Disable Persistent Display Emulation"),
                              20000);
    QVERIFY(box->isVisible());
    QCOMPARE(capture->take(),
             QStringList({addressOf(1) + " state 0", addressOf(2) + " port 3", addressOf(2) + " state 2"}));
    QVERIFY(screenshots::saveScreenShowing(box, QStringLiteral("notice-disable-emulation.png")));
    // The notice belongs to the window: over its middle (centred when first shown, it
    // keeps its place as its text changes), not over the screen's.
    const QPoint offCentre = box->frameGeometry().center() - window->frameGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= window->width() / 20 && qAbs(offCentre.y()) <= window->height() / 15,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    window->move(place);
    // Frames of the growing line on the primary page.
    QVERIFY(screenshots::save(window.get(), QStringLiteral("primary-walk-player2.png")));
    QVERIFY(startOver());
    QVERIFY(!box->isVisible());
}

// Each run's discovery entry connects the timer to the walk's tick once, however often
// the wizard started over: each tick re-checks the last player once.
void WizardWindowTest::oneCheckPerTickAfterStartOvers()
{
    for (int round = 0; round < 3; ++round) {
        QVERIFY(startOver());
        announce(announced(1));
        announce(announced(2));
        tick(0);
        tick(1);
        child<QPushButton>("pushButton_Next")->click();
        QVERIFY(child<QCheckBox>("checkBoxConfirmPrimaryConnections")->isVisible());
    }
    LogCapture log;
    const auto checks = [] {
        return LogCapture::messages().filter(QStringLiteral("timeout called for initConfigureHDMI2CheckState")).size();
    };
    // Both calls of a doubled connection would run in the same timer event.
    QTRY_VERIFY_WITH_TIMEOUT(checks() >= 1, 20000);
    QCOMPARE(checks(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(checks() >= 2, 20000);
    QCOMPARE(checks(), 2);
    QVERIFY(startOver());
}

// Where a label draws its text: its contents, less what the text leaves free, placed
// by the label's alignment.
static QRect textRect(const QLabel *label)
{
    const QRect contents = label->contentsRect();
    const int height = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    return QStyle::alignedRect(Qt::LeftToRight, label->alignment(),
                               QSize(contents.width(), qMin(height, contents.height())), contents)
        .translated(label->mapTo(label->window(), QPoint(0, 0)));
}

// The discovery page's "Network Setup" heads its text as every header of the window does.
void WizardWindowTest::headersSitAboveTheirTexts()
{
    QVERIFY(startOver());
    const QRect header = textRect(child<QLabel>("labelNetoworkSetupHeader"));
    const QRect text = textRect(child<QLabel>("networkSetupLabel"));
    const int gap = text.top() - header.bottom();
    QVERIFY2(gap >= 0 && gap <= 40, qPrintable(QString::number(gap)));
}

// A click on any part of a row's tick box ticks it; the caption starts clear of the box.
void WizardWindowTest::wholeTickBoxTakesAClick_data()
{
    QTest::addColumn<int>("x"); // within the box, 19 to 36
    QTest::newRow("left edge") << 19;
    QTest::newRow("centre") << 27;
    QTest::newRow("right edge") << 36;
}

void WizardWindowTest::wholeTickBoxTakesAClick()
{
    QFETCH(int, x);
    QVERIFY(startOver());
    announce(announced(1));
    announce(announced(2));
    auto *table = child<QTableView>("tableViewVYXDiscovery");
    VYXDiscoveryModel *model = WizardController::getInst()->getVyxdiscoverymodel();
    const QRect cell = table->visualRect(model->index(1, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(x, cell.center().y()));
    QCOMPARE(discoveryrows::tickedRows(*model), QList<int>{1});
    QVERIFY(table->visualRect(model->index(1, 1)).left() > 36);
}

// Players announce themselves every few seconds: an announcement that changes nothing
// does not redraw the table. Each round ends with a redraw of the version label, which
// comes in the same flush as anything else the round marked for redrawing.
void WizardWindowTest::repeatedAnnouncementsRedrawNothing()
{
    auto *table = child<QTableView>("tableViewVYXDiscovery");
    // The discovery page is set up anew, with new delegates, once the machine is there.
    const QPointer<QAbstractItemDelegate> oldDelegate = table->itemDelegateForColumn(0);
    QVERIFY(startOver());
    QTRY_VERIFY_WITH_TIMEOUT(oldDelegate.isNull(), patience::busyMachineMs);
    for (int number = 1; number <= 4; ++number)
        announce(announced(number));
    tick(0);

    struct PaintCounter : QObject {
        QTableView *table = nullptr;
        QObject *label = nullptr;
        bool *labelPainted = nullptr;
        QStringList painted;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && watched == label)
                *labelPainted = true;
            if (event->type() == QEvent::Paint && (watched == table || watched == table->viewport()))
                painted << watched->objectName();
            return false;
        }
    } counter;
    counter.table = table;
    auto *label = child<QLabel>("version");
    bool labelPainted = false;
    counter.label = label;
    counter.labelPainted = &labelPainted;
    const auto round = [&](const std::function<void()> &announcements) -> QStringList {
        counter.painted.clear();
        labelPainted = false;
        announcements();
        label->update();
        if (!QTest::qWaitFor([&] { return labelPainted; }, 20000))
            return {QStringLiteral("<the label was not redrawn>")};
        QStringList painted = counter.painted;
        painted.removeDuplicates();
        painted.sort();
        return painted;
    };
    qApp->installEventFilter(&counter);
    // Whatever the set-up left to redraw (the view lays its rows out in steps) goes
    // first: until ten rounds in a row redraw nothing of the table.
    for (int quiet = 0, settle = 0; quiet < 10 && settle < 200; ++settle)
        quiet = round([] {}).isEmpty() ? quiet + 1 : 0;
    for (int repeat = 0; repeat < 10; ++repeat) {
        const QStringList painted = round([this] {
            for (int number = 1; number <= 4; ++number)
                announce(announced(number));
        });
        QCOMPARE(QString::number(repeat) + painted.join(QLatin1Char(',')), QString::number(repeat));
    }
    qApp->removeEventFilter(&counter);
}

namespace {

// What of the drawing in the view lies outside its viewport less the drawing's margin,
// and the scroll bars shown: empty when the drawing fits.
QStringList outsideTheMargin(QGraphicsView *view)
{
    QStringList outside;
    if (view->horizontalScrollBar()->isVisible())
        outside << QStringLiteral("horizontal scroll bar");
    if (view->verticalScrollBar()->isVisible())
        outside << QStringLiteral("vertical scroll bar");
    const int m = TopologyGeometry::margin;
    const QRect inside = view->viewport()->geometry().adjusted(m, m, -m, -m);
    const auto describe = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QList<QWidget *> widgets;
    for (QLabel *label : view->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        widgets << label;
    for (Form *tile : view->findChildren<Form *>(Qt::FindDirectChildrenOnly))
        widgets << tile;
    for (QWidget *widget : std::as_const(widgets)) {
        if (!inside.contains(widget->geometry()))
            outside << widget->metaObject()->className() + QStringLiteral(" ") + describe(widget->geometry())
                           + QStringLiteral(" in ") + describe(inside);
    }
    if (widgets.isEmpty())
        outside << QStringLiteral("nothing drawn");
    for (QGraphicsItem *item : view->scene()->items()) {
        const QRect drawn =
            view->mapFromScene(item->sceneBoundingRect()).boundingRect().translated(view->viewport()->pos());
        if (!inside.contains(drawn))
            outside << QStringLiteral("line ") + describe(drawn) + QStringLiteral(" in ") + describe(inside);
    }
    return outside;
}

} // namespace

// The primary and failover pages' drawings, as they first show after Next: no scroll
// bar, everything within the margin of the view, however many players.
void WizardWindowTest::drawingFitsItsView_data()
{
    QTest::addColumn<int>("players");
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
}

void WizardWindowTest::drawingFitsItsView()
{
    QFETCH(int, players);
    PrimaryPortWalk::firsttimeconfigcheck = true;
    QVERIFY(startOver());
    for (int n = 1; n <= players; ++n)
        announce(announced(n));
    for (int row = 0; row < players; ++row)
        tick(row);
    auto *primary = child<QGraphicsView>("graphicsViewPrimaryAnnimation");
    PaintWatch primaryShown(primary->viewport());
    QTest::mouseClick(child<QPushButton>("pushButton_Next"), Qt::LeftButton);
    QVERIFY(primaryShown.waitForPaint());
    QCOMPARE(outsideTheMargin(primary), QStringList());
    QVERIFY(screenshots::save(window.get(), QStringLiteral("primary-page-%1-players.png").arg(players)));

    auto *confirm = child<QCheckBox>("checkBoxConfirmPrimaryConnections");
    QVERIFY(confirm->isVisible());
    QTest::mouseClick(confirm, Qt::LeftButton);
    auto *failover = child<QGraphicsView>("graphicsViewSecondaryAnnimation");
    PaintWatch failoverShown(failover->viewport());
    QTest::mouseClick(child<QPushButton>("pushButtonNextOnPrimaryConfig"), Qt::LeftButton);
    QCOMPARE(page(), QStringLiteral("pageFailOverConfigure"));
    QVERIFY(failoverShown.waitForPaint());
    QCOMPARE(outsideTheMargin(failover), QStringList());
    QVERIFY(screenshots::save(window.get(), QStringLiteral("failover-page-%1-players.png").arg(players)));
    QVERIFY(startOver());
}

namespace {

// The lines of a word-wrapped label's text, laid out at the label's width, that end although
// the next word would still have fitted: a line break written into the text.
QStringList linesEndingEarly(QLabel *label)
{
    label->ensurePolished();
    const int width = label->contentsRect().width() - 2 * label->margin();
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    document.setTextWidth(width);
    document.size(); // lays the text out
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    QStringList early;
    const QFontMetrics metrics(label->font());
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QString nextWord = lines.at(i + 1).section(QLatin1Char(' '), 0, 0);
        if (!lines.at(i).isEmpty() && !nextWord.isEmpty()
            && metrics.horizontalAdvance(lines.at(i) + QLatin1Char(' ') + nextWord) <= width)
            early << lines.at(i);
    }
    return early;
}

} // namespace

// Each left column reads from the top: the discovery page's picture and the primary
// page's confirmation right under their texts. The primary and failover pages split
// into the same two columns, a third for the text (the discovery page's left column is
// as wide as its picture), where the failover page's text wraps by itself.
void WizardWindowTest::pagesShareTheirColumns()
{
    PrimaryPortWalk::firsttimeconfigcheck = true;
    QVERIFY(startOver());
    // Where the column divider stands on its page.
    const auto columnEdge = [this](const char *line) {
        auto *divider = child<QFrame>(line);
        return divider->mapTo(child<QStackedWidget>("stackedWidget"), divider->rect().center()).x();
    };
    const auto gapBelowText = [](QLabel *text, QWidget *next) {
        return next->mapTo(next->window(), QPoint(0, 0)).y() - textRect(text).bottom();
    };
    const int pictureGap = gapBelowText(child<QLabel>("networkSetupLabel"), child<QLabel>("label_4"));
    QVERIFY2(pictureGap >= 0 && pictureGap <= 40, qPrintable(QString::number(pictureGap)));
    QVERIFY(screenshots::save(window.get(), QStringLiteral("discovery-empty.png")));

    announce(announced(1));
    announce(announced(2));
    tick(0);
    tick(1);
    PaintWatch primaryShown(child<QWidget>("pagePrimaryConfigure"));
    QTest::mouseClick(child<QPushButton>("pushButton_Next"), Qt::LeftButton);
    QVERIFY(primaryShown.waitForPaint());
    const int primaryEdge = columnEdge("line_8");
    auto *confirm = child<QCheckBox>("checkBoxConfirmPrimaryConnections");
    QVERIFY(confirm->isVisible());
    const int confirmGap = gapBelowText(child<QLabel>("labelPrimaryConfiguration"), confirm);
    QVERIFY2(confirmGap >= 0 && confirmGap <= 40, qPrintable(QString::number(confirmGap)));

    QTest::mouseClick(confirm, Qt::LeftButton);
    PaintWatch failoverShown(child<QWidget>("pageFailOverConfigure"));
    QTest::mouseClick(child<QPushButton>("pushButtonNextOnPrimaryConfig"), Qt::LeftButton);
    QVERIFY(failoverShown.waitForPaint());
    QCOMPARE(columnEdge("line_10"), primaryEdge);
    // The failover page's text wraps itself in its column.
    QCOMPARE(linesEndingEarly(child<QLabel>("labelFailoverConfigurationLeft")), QStringList());
    const int width = child<QStackedWidget>("stackedWidget")->width();
    QVERIFY2(qAbs(primaryEdge - width / 3) <= 20, qPrintable(QStringLiteral("%1 of %2").arg(primaryEdge).arg(width)));
    QVERIFY(startOver());
}

// A run of two players to its end. Each stored the ring: the summary calls it complete and
// ticks every step. One lost the display on its second port in its last reboot: while the
// wizard waits for it, its notice says so; then the page names it in the warning colour in
// place of "complete", the last step, the ring the players store, is marked failed, and the
// picture of what was configured is saved all the same, marked as not stored in its name
// and above its drawing. The Saved Topologies tab lists both pictures.
void WizardWindowTest::summaryOfARun_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("lastStep");
    QTest::addColumn<QString>("pictureName");
    QTest::newRow("stored") << true
                            << QStringLiteral(
                                   "<html><head/><body><p>Player Failover configuration is complete!<br/>A reference "
                                   "image of above topology has been saved and can be viewed under the saved topology "
                                   "tab.<br/></p></body></html>")
                            << QStringLiteral("CompletedCircle")
                            << QStringLiteral("^MAVO_TOPOLOGY_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.png$");
    QTest::newRow("not stored")
        << false
        << QStringLiteral("<html><head/><body><p><span style=\"color:rgb(239, 41, 41);\">VYX-B "
                          "10.43.21.12 has not stored its displays: run the configuration again</span><br/>A "
                          "reference image of above topology has been saved and can be viewed under the "
                          "saved topology tab.<br/></p></body></html>")
        << QStringLiteral("FailedCircle")
        << QStringLiteral("^MAVO_TOPOLOGY_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_NOT_STORED\\.png$");
}

void WizardWindowTest::summaryOfARun()
{
    QFETCH(bool, stored);
    QFETCH(QString, message);
    QFETCH(QString, lastStep);
    QFETCH(QString, pictureName);
    data.clear();
    PrimaryPortWalk::firsttimeconfigcheck = true;
    QVERIFY(startOver());
    announce(announced(1));
    announce(announced(2));
    tick(0);
    tick(1);
    QTest::mouseClick(child<QPushButton>("pushButton_Next"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>("checkBoxConfirmPrimaryConnections"), Qt::LeftButton);
    capture->take();
    QTest::mouseClick(child<QPushButton>("pushButtonNextOnPrimaryConfig"), Qt::LeftButton);
    QCOMPARE(page(), QStringLiteral("pageFailOverConfigure"));
    // The display ids the wizard gave the players: "<address> primary <id>".
    QList<QByteArray> displays;
    for (const QString &command : capture->take().filter(QStringLiteral(" primary ")))
        displays << command.section(QLatin1Char(' '), 2).toUtf8();
    QCOMPARE(displays.size(), 2);

    // Each backs the other up: its second port shows the other's display. The players
    // acknowledge the run's end and then announce what they hold, this tool's tables.
    const QList<VYXData> ring{
        configured(1, {displays.at(0), displays.at(1)}),
        configured(2, stored ? QList<QByteArray>{displays.at(1), displays.at(0)} : QList<QByteArray>{displays.at(1)})};
    // The take stopped the channel's tick: a fresh channel carries the run's end to them.
    WizardController::getInst()->resetIPCSocket();
    capture->setAnswering(true);
    const auto announceRing = [&ring] { wizardrunplayers::announceRing(ring); };
    announceRing();
    if (stored) {
        QVERIFY(QTest::qWaitFor(
            [&] {
                announceRing();
                return page() == QStringLiteral("pageSummary");
            },
            60000));
    } else {
        // The wizard waits for the player's last announcements, and says so.
        Dialog *box = notice();
        QVERIFY(QTest::qWaitFor(
            [&] {
                announceRing();
                return box->isVisible()
                       && box->findChild<QLabel *>("label")->text()
                              == QStringLiteral("Checking that every VYX\nhas stored its displays (up to 30 s)");
            },
            patience::busyMachineMs));
        QCOMPARE(page(), QStringLiteral("pageFailOverConfigure"));
        QVERIFY(screenshots::saveScreenShowing(box, QStringLiteral("checking-the-players.png")));
        // Time passes for the check, a second per look, while the players' acknowledgements
        // (one every 500 ms) come at their own pace.
        for (int second = 0; second < 60 && page() != QStringLiteral("pageSummary"); ++second) {
            announceRing();
            QTest::qWait(400);
            clockAhead += std::chrono::seconds(1);
        }
        QCOMPARE(page(), QStringLiteral("pageSummary"));
    }
    capture->setAnswering(false);

    QCOMPARE(child<QLabel>("labelTopologyCompleteMessage")->text(), message);
    QCOMPARE(stepShown(child<QLabel>("vyxdiscoveryIcon")), QStringLiteral("CompletedCircle"));
    QCOMPARE(stepShown(child<QLabel>("configureHDMIPorticon")), QStringLiteral("CompletedCircle"));
    QCOMPARE(stepShown(child<QLabel>("configureFailoverLabel")), QStringLiteral("CompletedCircle"));
    QCOMPARE(stepShown(child<QLabel>("PairFailovericon")), lastStep);
    QCOMPARE(child<QTableWidget>("tableWidget")->rowCount(), 2);
    QVERIFY(!notice() || !notice()->isVisible());
    const QStringList pictures = data.names().filter(QStringLiteral("MAVO_TOPOLOGY_"));
    QCOMPARE(pictures.size(), 1);
    QVERIFY2(QRegularExpression(pictureName).match(pictures.first()).hasMatch(), qPrintable(pictures.first()));
    // Above the drawing, the picture of a run not stored has the page's warning lines.
    auto *view = child<QGraphicsView>("graphicsView");
    const QImage picture(data.path(pictures.first()));
    const int band = picture.height() - view->height() * view->devicePixelRatio();
    QCOMPARE(picture.width(), view->width() * view->devicePixelRatio());
    QCOMPARE(band > 0, !stored);
    QCOMPARE(warningRows(picture.copy(0, 0, picture.width(), band)) > 0, !stored);
    const QString state = stored ? QStringLiteral("complete") : QStringLiteral("not-stored");
    QVERIFY(screenshots::save(window.get(), QStringLiteral("summary-%1.png").arg(state)));
    QVERIFY(screenshots::save(picture, QStringLiteral("saved-picture-%1.png").arg(state)));
    if (!stored) {
        child<QTabWidget>("tabWidget")->setCurrentIndex(0);
        QVERIFY(screenshots::save(window.get(), QStringLiteral("saved-topologies-complete-and-not-stored.png")));
        child<QTabWidget>("tabWidget")->setCurrentIndex(1);
    }
    QVERIFY(startOver());
}

QTEST_MAIN(WizardWindowTest)
// A site with more players than the table's rows, and a host that is no player sending the
// records players send of the tools at work on them: the page says how many players it left
// out, and the title bar warns only of tools at work on listed players.
void WizardWindowTest::aBusySite()
{
    QVERIFY(startOver());
    auto *otherTool = child<QLabel>("labelOtherTool");
    auto *unlisted = child<QLabel>("labelUnlistedPlayers");
    const auto toolRecord = [](const QString &from) {
        ConfigToolRecord record;
        record.ip = QHostAddress(from).toIPv4Address();
        record.runningTool = QHostAddress(QStringLiteral("10.43.21.202")).toIPv4Address();
        Q_EMIT multicast::MulticastMessageController::getInst()->notifyToolRecord(record);
    };
    toolRecord(QStringLiteral("10.43.21.200"));
    QCOMPARE(otherTool->text(), QString());

    for (int n = 1; n <= 30; ++n)
        announce(announced(n));
    QCOMPARE(WizardController::getInst()->getVyxdiscoverymodel()->rowCount(), 26);
    QVERIFY(unlisted->isVisible());
    QCOMPARE(unlisted->text(),
             QStringLiteral("4 more VYXs were heard and are not listed: the table lists at most 26. To list them, run "
                            "the tool where it hears fewer VYXs (on their own subnet), or switch off a listed VYX that "
                            "is not to be configured: a minute later its row goes to the next VYX heard."));
    QVERIFY(screenshots::save(window.get(), QStringLiteral("discovery-players-left-out.png")));

    toolRecord(addressOf(1));
    QCOMPARE(otherTool->text(), QStringLiteral("Another configuration tool (10.43.21.202) is configuring VYX "
                                               "10.43.21.11: configure the VYXs from one tool at a time"));
    QVERIFY(startOver());
    QVERIFY(!unlisted->isVisible());
}

#include "tst_wizardwindow.moc"
