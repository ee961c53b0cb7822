// Pictures of the Player Failover tab as the drawing leaves it, on a real X server: rings of
// two to four players with and without the LED legend, a takeover, a player off the network,
// the player alone, and a tiny page.

#include "failoverpage/failoverpagedrawing.h"
#include "failoverpage/failoverpagestyle.h"
#include "screenshots.h"
#include "ui_mainwindow.h"

#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>

using namespace failoverpage;
using view::FailoverPageDrawing;

namespace {

// 10.43.21.1n, host order: the simulated LAN's players.
quint32 player(int n)
{
    return (10u << 24) | (43u << 16) | (21u << 8) | quint32(10 + n);
}

QList<PairingStatus> ring(QList<int> statuses)
{
    QList<PairingStatus> pairings;
    // Counts from 1 so that addresses and keys follow the player numbers, while n - 1 indexes the
    // status list.
    for (int n = 1; n <= statuses.size(); ++n)
        pairings.append(PairingStatus{player(n), statuses[n - 1], QStringLiteral("key%1").arg(n)});
    return pairings;
}

// The monitoring window's form with its Player Failover tab and drawing page current.
struct FailoverTab {
    QMainWindow window;
    Ui_MainWindow ui;
    std::unique_ptr<FailoverPageDrawing> drawing;

    FailoverTab(QSize size, bool led)
    {
        ui.setupUi(&window);
        // Clears any minimum set on the window itself, so the resize below is not held back by it.
        window.setMinimumSize(0, 0);
        window.resize(size);
        // Both the tab and the stacked page are made current before show, so the first grab
        // already shows the failover page.
        ui.tabWidget->setCurrentWidget(ui.playerFailover);
        ui.stackedWidget->setCurrentWidget(ui.playerFailoverPage);
        window.show();
        // The constructor only records the result, and the test method checks it with QVERIFY.
        exposed = QTest::qWaitForWindowExposed(&window);
        // The drawing is created after the window is exposed. It gets the stack, the failover
        // page, the other two pages, the LED choice and the two device pictures.
        drawing = std::make_unique<FailoverPageDrawing>(
            ui.stackedWidget, ui.playerFailoverPage, QList<QWidget *>{ui.page, ui.pageFailoverDisable}, led,
            QPixmap(failoverpage::activeDevicePicture), QPixmap(failoverpage::inactiveDevicePicture));
    }
    // Drops the drawing explicitly before the window and form members are torn down.
    ~FailoverTab() { drawing.reset(); }

    bool save(const QString &name)
    {
        // Runs pending events so that layout and repaints from drawRing and updateLinks reach the
        // widgets before the grab.
        QCoreApplication::processEvents();
        // The grab renders the whole window. The file is named after the caller's name plus
        // ".png", and the result is whatever screenshots::save reports.
        return screenshots::save(window.grab().toImage(), name + QStringLiteral(".png"));
    }

    bool exposed = false;
};

} // namespace

class TestFailoverPageScreenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // These pictures are meant for a real X server, so any other platform, offscreen for
        // instance, fails the whole test case here.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // An empty directory fails the case, with the message naming the environment variable.
        QVERIFY2(!screenshots::directory().isEmpty(), "VESK_SCREENSHOT_DIR not set");
    }

    void rings_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("led");
        QTest::addColumn<bool>("linksUpdated");
        QTest::newRow("ring-2") << QList<int>{1, 1} << false << true;
        QTest::newRow("ring-3") << QList<int>{1, 1, 1} << false << true;
        QTest::newRow("ring-4") << QList<int>{1, 1, 1, 1} << false << true;
        QTest::newRow("ring-2-led") << QList<int>{1, 1} << true << true;
        QTest::newRow("ring-3-led") << QList<int>{1, 1, 1} << true << true;
        QTest::newRow("ring-4-led") << QList<int>{1, 1, 1, 1} << true << true;
        // Right after a pass, before the first link update.
        QTest::newRow("ring-3-just-drawn") << QList<int>{1, 0, 0} << false << false;
        QTest::newRow("case-a-partner-silent") << QList<int>{1, 0, 1} << false << true;
        QTest::newRow("case-a-partner-silent-led") << QList<int>{1, 0, 1} << true << true;
        QTest::newRow("case-b-off-network") << QList<int>{0, 1, 1} << false << true;
    }

    void rings()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, led);
        // Every ring picture uses the same 1471 by 596 window, so the rows compare side by side.
        FailoverTab tab(QSize(1471, 596), led);
        QVERIFY(tab.exposed);
        tab.drawing->drawRing(ring(statuses));
        QFETCH(bool, linksUpdated);
        if (linksUpdated)
            tab.drawing->updateLinks(ring(statuses), QStringLiteral("key1"));
        // The drawing must hold exactly one player per entry in the statuses row.
        QCOMPARE(tab.drawing->players().size(), statuses.size());
        QVERIFY(tab.save(QString::fromLatin1(QTest::currentDataTag())));
    }

    void alone_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("led");
        QTest::newRow("alone-up") << true << false;
        QTest::newRow("alone-down") << false << false;
        QTest::newRow("alone-up-led") << true << true;
    }

    void alone()
    {
        QFETCH(bool, up);
        QFETCH(bool, led);
        FailoverTab tab(QSize(1471, 596), led);
        QVERIFY(tab.exposed);
        // Draws player 1's address alone, shown up or down as the row says.
        tab.drawing->drawSinglePlayer(player(1), up);
        QCOMPARE(tab.drawing->players().size(), 1);
        QVERIFY(tab.save(QString::fromLatin1(QTest::currentDataTag())));
    }

    // The form's own minimum keeps the window large: the page alone, as small as a page gets.
    void tinyPage()
    {
        // A bare stack with one empty page and no form, so the size below is the page's own size.
        QStackedWidget stack;
        auto *page = new QWidget;
        stack.addWidget(page);
        stack.setStyleSheet(QStringLiteral("background-color: #262626;"));
        stack.resize(180, 150);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        // No other pages are passed, and the LED legend is on.
        FailoverPageDrawing drawing(&stack, page, {}, true, QPixmap(failoverpage::activeDevicePicture),
                                    QPixmap(failoverpage::inactiveDevicePicture));
        drawing.drawRing(ring({1, 0}));
        drawing.updateLinks(ring({1, 0}), QStringLiteral("key1"));
        QCOMPARE(drawing.players().size(), 2);
        QCoreApplication::processEvents();
        QVERIFY(screenshots::save(stack.grab().toImage(), QStringLiteral("tiny-page.png")));
    }
};

QTEST_MAIN(TestFailoverPageScreenshots)
#include "tst_failoverpagescreenshots.moc"
