// The failover page's widgets, drawn offscreen on a page inside a stack like the window's.

#include "failoverpage/failoverpagedrawing.h"
#include "failoverpage/failoverpagestyle.h"
#include "patience.h"
#include "view/form.h"
#include "view/line.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>

using namespace failoverpage;
using view::FailoverPageDrawing;

namespace {

quint32 address(int n)
{
    return (10u << 24) | quint32(n);
}

// Only the first entry (key1) is up; the rest have status 0.
QList<PairingStatus> ring(int count)
{
    QList<PairingStatus> pairings;
    for (int n = 1; n <= count; ++n)
        pairings.append(PairingStatus{address(n), n == 1 ? 1 : 0, QStringLiteral("key%1").arg(n)});
    return pairings;
}

// This matches the first entry of ring() and statuses(), so that entry is the own pairing.
const QString ownKey = QStringLiteral("key1");

// Calls `onResize` whenever the watched page receives a resize, as the window's event filter does.
class ResizeWatcher : public QObject
{
public:
    explicit ResizeWatcher(std::function<void()> onResize) : onResize(std::move(onResize)) {}
    int resizes = 0;

protected:
    // Every resize is counted and the callback runs before the event goes on. The call returns the
    // base filter's result, so the page still receives the resize.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            ++resizes;
            onResize();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onResize;
};

// The Player Failover tab's stack: an instruction page, the drawing's page, the failover-off page
// and one more page that a pass may leave.
struct FailoverStack {
    // addWidget reparents the four pages to the stack, which then owns them.
    QStackedWidget stack;
    QWidget *instructions = new QWidget;
    QWidget *page = new QWidget;
    QWidget *failoverOff = new QWidget;
    QWidget *other = new QWidget;
    std::unique_ptr<FailoverPageDrawing> drawing;
    bool exposed = false;

    FailoverStack(QSize size, bool led)
    {
        // Insertion order fixes the indices: 0 is the instructions, 1 the page, 2 failover-off and
        // 3 the other page. passKeepsAnInstructionCurrent relies on these numbers.
        for (QWidget *each : {instructions, page, failoverOff, other})
            stack.addWidget(each);
        stack.setCurrentWidget(page);
        // Pages take their size from a shown stack only.
        stack.resize(size);
        stack.show();
        // Each test checks this before drawing, since sizes on an unexposed window are not
        // reliable.
        exposed = QTest::qWaitForWindowExposed(&stack);
        // The drawing is given the two pages it may leave current, instructions and failoverOff.
        // The other page is not among them, so a pass switches away from it.
        drawing = std::make_unique<FailoverPageDrawing>(&stack, page, QList<QWidget *>{instructions, failoverOff}, led,
                                                        QPixmap(failoverpage::activeDevicePicture),
                                                        QPixmap(failoverpage::inactiveDevicePicture));
    }
    // The drawing is released before the stack and the pages it draws into.
    ~FailoverStack() { drawing.reset(); }

    // findChildren searches the whole subtree, so nested widgets count too. The class is matched
    // through inherits(), by meta-object class name.
    int countOf(const char *className) const
    {
        int count = 0;
        for (QObject *child : page->findChildren<QObject *>())
            count += child->inherits(className) ? 1 : 0;
        return count;
    }
    QStringList captions() const
    {
        // The captions follow the drawing's player order.
        QStringList texts;
        for (const view::VYXLabel &player : drawing->players())
            texts.append(player.caption->text());
        return texts;
    }
};

// The colours met along `length` pixels of a connector's horizontal run, from `from` to the right.
QList<QRgb> alongRun(const QImage &image, QPoint from, int length)
{
    QList<QRgb> colours;
    for (int x = from.x(); x < from.x() + length; ++x)
        colours.append(image.pixel(x, from.y()) & 0xffffff);
    return colours;
}

QRgb rgbOf(LinkColour colour)
{
    return FailoverPageDrawing::linkColour(colour).rgb() & 0xffffff;
}

// The entry for 10.0.0.n takes status up[n - 1] and key keyn.
QList<PairingStatus> statuses(const QList<int> &up)
{
    QList<PairingStatus> pairings;
    for (int n = 1; n <= up.size(); ++n)
        pairings.append(PairingStatus{address(n), up[n - 1], QStringLiteral("key%1").arg(n)});
    return pairings;
}

QList<Line *> connectors(const FailoverPageDrawing &drawing)
{
    QList<Line *> lines;
    // Each player contributes its primary lines first, then its standby lines.
    for (const view::VYXLabel &player : drawing.players())
        lines << player.primaryLines << player.standbyLines;
    return lines;
}

// Counts the paint events of the page and of every widget on it, and the area painted on the
// page itself (what lies under its transparent children). A window of its own, painted on
// demand, tells when every paint scheduled before has been delivered: update requests are
// delivered in the order they were posted.
class PaintCounter : public QObject
{
public:
    // Only the page and the widgets it holds at this point are watched; widgets created afterwards
    // go uncounted. The marker is a separate 8 x 8 top-level window.
    explicit PaintCounter(QWidget *page) : page(page)
    {
        page->installEventFilter(this);
        for (QWidget *child : page->findChildren<QWidget *>())
            child->installEventFilter(this);
        marker.installEventFilter(this);
        marker.resize(8, 8);
        marker.show();
        exposed = QTest::qWaitForWindowExposed(&marker);
    }

    // Waits until every paint scheduled so far has been delivered.
    bool settle()
    {
        const int before = markerPaints;
        marker.update();
        // This gives up after 20 seconds and returns false if the marker has not been repainted by
        // then.
        return QTest::qWaitFor([&] { return markerPaints > before; }, 20000);
    }
    void reset()
    {
        paints = 0;
        pageArea = QRegion();
    }

    bool exposed = false;
    int paints = 0;
    QRegion pageArea;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every branch returns false, so counting never swallows a paint.
        if (event->type() != QEvent::Paint)
            return false;
        if (watched == &marker) {
            ++markerPaints;
            return false;
        }
        ++paints;
        // Only the page's own paint regions are summed. Its children's paints are counted but not
        // measured.
        if (watched == page)
            pageArea += static_cast<QPaintEvent *>(event)->region();
        return false;
    }

private:
    QWidget *page;
    QWidget marker;
    int markerPaints = 0;
};

int areaOf(const QRegion &region)
{
    int area = 0;
    // The rectangles of a QRegion do not overlap, so their areas add up to the region's area.
    for (const QRect &rect : region)
        area += rect.width() * rect.height();
    return area;
}

} // namespace

class TestFailoverPageDrawing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ringShowsPlayersTilesAndConnectors_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("led");
        QTest::newRow("2") << 2 << false;
        QTest::newRow("3, LED legend") << 3 << true;
        QTest::newRow("4") << 4 << false;
    }

    void ringShowsPlayersTilesAndConnectors()
    {
        QFETCH(int, count);
        QFETCH(bool, led);
        FailoverStack fixture(QSize(1000, 600), led);
        QVERIFY(fixture.exposed);
        // drawRing is called without an own key, so no caption reads "[This System]" yet.
        fixture.drawing->drawRing(ring(count));

        QCOMPARE(fixture.drawing->players().size(), count);
        QCOMPARE(fixture.drawing->displays().size(), count);
        QCOMPARE(fixture.countOf("Form"), count);
        // Two connectors per player, plus the four samples of the link legend.
        QCOMPARE(fixture.countOf("Line"), 2 * count + 4);
        // There is one legend table, and a second one when the LED legend is shown.
        QCOMPARE(fixture.page->findChildren<QTableWidget *>().size(), led ? 2 : 1);
        QCOMPARE(fixture.captions().first(), QStringLiteral("10.0.0.1\n[Operational]"));
        const FailoverGeometry &g = fixture.drawing->geometry();
        // This mirrors firstPlayerX: 323 + 20 = 343 for 2 players without the LED legend.
        const int firstX = g.columnWidth + 2 * FailoverGeometry::gap
                           + (led ? g.columnWidth + FailoverGeometry::gap : 0);
        QCOMPARE(fixture.drawing->players().first().x, firstX);
        for (const view::VYXLabel &player : fixture.drawing->players()) {
            QCOMPARE(player.primaryLines.size(), 1);
            QCOMPARE(player.standbyLines.size(), 1);
            QCOMPARE(player.picture->size(), QSize(g.columnWidth, g.pictureHeight));
            QVERIFY(!player.picture->pixmap().isNull());
        }
        // A player's primary connector is labelled with that player's address.
        QCOMPARE(fixture.drawing->players()[1].primaryLines.first()->getText(), QStringLiteral("10.0.0.2"));
        QCOMPARE(fixture.drawing->displays()[1].tile->size(), QSize(g.displayWidth, g.rowHeight));
    }

    void linkUpdateColoursATakeover()
    {
        FailoverStack fixture(QSize(1000, 600), false);
        QVERIFY(fixture.exposed);
        const QList<PairingStatus> pairings{PairingStatus{address(1), 1, ownKey},
                                            PairingStatus{address(2), 0, QStringLiteral("key2")}};
        // The before image has the links as drawRing leaves them. The after image has them
        // recoloured for key1, whose partner is down.
        fixture.drawing->drawRing(pairings);
        const QImage before = fixture.page->grab().toImage();
        fixture.drawing->updateLinks(pairings, ownKey);
        const QImage after = fixture.page->grab().toImage();

        QCOMPARE(fixture.captions(),
                 (QStringList{"[This System]\n10.0.0.1\n[Operational]", "10.0.0.2\n[Not Connected]"}));
        // Two players on 1000 x 600: tiles end at x 355; the own standby run is at y 448, the
        // partner's primary run at y 530, clear of every vertical run.
        const QPoint ownStandby(367, 448);
        const QPoint partnerPrimary(367, 530);
        QVERIFY(alongRun(before, ownStandby, 28).contains(rgbOf(LinkColour::Standby)));
        // Before the update the partner's primary run is solid Primary over all 28 pixels.
        QVERIFY(alongRun(before, partnerPrimary, 28).count(rgbOf(LinkColour::Primary)) == 28);
        // After the takeover the own standby run is solid Failover over all 28 pixels.
        QCOMPARE(alongRun(after, ownStandby, 28).count(rgbOf(LinkColour::Failover)), 28);
        const QList<QRgb> partnerRun = alongRun(after, partnerPrimary, 28);
        QVERIFY(partnerRun.contains(rgbOf(LinkColour::Inactive)));
        // Some pixels are not the Inactive colour, which shows the line is dotted rather than
        // solid.
        QVERIFY(partnerRun.count(rgbOf(LinkColour::Inactive)) < 28); // dotted
        // The partner's picture changes once it is marked down.
        QVERIFY(after.pixel(fixture.drawing->players()[1].picture->geometry().center())
                != before.pixel(fixture.drawing->players()[1].picture->geometry().center()));
    }

    // The window recolours the ring on every network tick, once a second: with nothing changed
    // nothing is painted, and a change repaints what changed, not the whole page.
    void anUnchangedUpdatePaintsNothing_data()
    {
        QTest::addColumn<QList<int>>("up");
        QTest::addColumn<int>("changed");
        // How much of the page the change may repaint: a connector over the whole page repaints all of it.
        QTest::addColumn<int>("maxPercent");
        QTest::newRow("3, all up; the partner falls silent") << QList<int>{1, 1, 1} << 1 << 50;
        QTest::newRow("3, partner silent; it is back") << QList<int>{1, 0, 1} << 1 << 50;
        QTest::newRow("3, a third player falls silent") << QList<int>{1, 1, 1} << 2 << 50;
        QTest::newRow("4, own link down; it comes up: every player changes") << QList<int>{0, 1, 1, 1} << 0 << 80;
    }

    void anUnchangedUpdatePaintsNothing()
    {
        QFETCH(QList<int>, up);
        QFETCH(int, changed);
        QFETCH(int, maxPercent);
        FailoverStack fixture(QSize(1000, 600), true);
        QVERIFY(fixture.exposed);
        QList<PairingStatus> pairings = statuses(up);
        fixture.drawing->drawRing(pairings);
        fixture.drawing->updateLinks(pairings, ownKey);
        PaintCounter counter(fixture.page);
        QVERIFY(counter.exposed);
        // The first settle flushes the paints left over from drawing, so reset() starts the count
        // from a quiet page.
        QVERIFY(counter.settle());

        counter.reset();
        for (int tick = 0; tick < 3; ++tick) {
            fixture.drawing->updateLinks(pairings, ownKey);
            QVERIFY(counter.settle());
        }
        // Three network ticks with the same statuses must not schedule a single paint.
        QCOMPARE(counter.paints, 0);

        // Flipping 1 - status toggles that entry between up and down.
        pairings[changed].status = 1 - pairings[changed].status;
        fixture.drawing->updateLinks(pairings, ownKey);
        QVERIFY(counter.settle());
        QVERIFY(counter.paints > 0);
        const int pageArea = fixture.page->width() * fixture.page->height();
        // On a 1000 x 600 page, 50 percent allows under 300000 repainted pixels of the page
        // itself.
        QVERIFY2(areaOf(counter.pageArea) * 100 < pageArea * maxPercent,
                 qPrintable(QStringLiteral("%1 of %2 pixels repainted").arg(areaOf(counter.pageArea)).arg(pageArea)));
    }

    // Each connector covers what it draws and no more, and draws just what it drew when it
    // covered the whole page.
    void connectorsDrawTheSameWhateverTheirExtent_data()
    {
        QTest::addColumn<QList<int>>("up");
        QTest::addColumn<bool>("led");
        QTest::newRow("2, all up") << QList<int>{1, 1} << false;
        QTest::newRow("3, partner silent, LED legend") << QList<int>{1, 0, 1} << true;
        QTest::newRow("3, own link down") << QList<int>{0, 1, 1} << false;
        QTest::newRow("4, a third player silent, LED legend") << QList<int>{1, 1, 0, 1} << true;
    }

    void connectorsDrawTheSameWhateverTheirExtent()
    {
        QFETCH(QList<int>, up);
        QFETCH(bool, led);
        FailoverStack fixture(QSize(1000, 600), led);
        QVERIFY(fixture.exposed);
        fixture.drawing->drawRing(statuses(up));
        fixture.drawing->updateLinks(statuses(up), ownKey);
        const QList<Line *> lines = connectors(*fixture.drawing);
        QCOMPARE(lines.size(), 2 * up.size());
        for (Line *line : lines) {
            // Each connector's widget must be exactly as large as what it draws, and smaller than
            // the page.
            QCOMPARE(line->geometry(), line->drawnArea());
            QVERIFY(!line->geometry().contains(fixture.page->rect()));
        }
        const QImage kept = fixture.page->grab().toImage();

        // Stretching every connector over the whole page must leave the grabbed image pixel for
        // pixel the same.
        for (Line *line : lines)
            line->setGeometry(fixture.page->rect());
        const QImage wholePage = fixture.page->grab().toImage();
        QCOMPARE(kept, wholePage);
    }

    void countsThatDoNotMatchSkipTheLinkUpdate()
    {
        FailoverStack fixture(QSize(1000, 600), false);
        QVERIFY(fixture.exposed);
        fixture.drawing->drawRing(ring(2));
        const QStringList drawn = fixture.captions();
        // Two players are drawn. Updates listing three pairings, or none, must change no caption.
        fixture.drawing->updateLinks(ring(3), ownKey);
        QCOMPARE(fixture.captions(), drawn);
        fixture.drawing->updateLinks({}, ownKey);
        QCOMPARE(fixture.captions(), drawn);
    }

    void childCountStaysFlat()
    {
        FailoverStack fixture(QSize(1000, 600), true);
        QVERIFY(fixture.exposed);
        fixture.drawing->drawRing(ring(3));
        fixture.drawing->updateLinks(ring(3), ownKey);
        const int children = fixture.page->findChildren<QObject *>().size();
        const int forms = fixture.countOf("Form");
        const int lines = fixture.countOf("Line");
        // Nine more passes must leave the page with the same number of objects, so nothing piles
        // up from one pass to the next.
        for (int pass = 0; pass < 9; ++pass) {
            fixture.drawing->drawRing(ring(3));
            fixture.drawing->updateLinks(ring(3), ownKey);
        }
        QCOMPARE(fixture.page->findChildren<QObject *>().size(), children);
        QCOMPARE(fixture.countOf("Form"), forms);
        QCOMPARE(fixture.countOf("Line"), lines);
    }

    // The network tick draws the player alone every second when there is no pairing.
    void singlePlayerRedrawStaysFlat()
    {
        FailoverStack fixture(QSize(900, 500), false);
        QVERIFY(fixture.exposed);
        fixture.drawing->drawSinglePlayer(address(11), true);
        const int children = fixture.page->findChildren<QObject *>().size();
        QCOMPARE(fixture.countOf("Form"), 1);
        // One connector for the lone player, plus the four samples of the link legend.
        QCOMPARE(fixture.countOf("Line"), 1 + 4);
        for (int tick = 0; tick < 9; ++tick)
            fixture.drawing->drawSinglePlayer(address(11), tick % 2 == 0);
        QCOMPARE(fixture.page->findChildren<QObject *>().size(), children);
        QCOMPARE(fixture.captions(), QStringList{"[This System]\n10.0.0.11\n[Operational]"});
        fixture.drawing->drawSinglePlayer(address(11), false);
        QCOMPARE(fixture.captions(), QStringList{"[This System]\n10.0.0.11\n[Not Connected]"});
        QCOMPARE(fixture.drawing->players().first().primaryLines.first()->getText(), QStringLiteral("10.0.0.11"));
        // The tile stands left of the player, a gap apart.
        const view::DisplayLabel &tile = fixture.drawing->displays().first();
        // The tile's right edge plus one gap lands on the player's x.
        QCOMPARE(tile.x + fixture.drawing->geometry().displayWidth + FailoverGeometry::gap,
                 fixture.drawing->players().first().x);
    }

    // Without a pairing the window draws the player alone on every network tick.
    void thePlayerAloneIsNotRedrawnUnchanged()
    {
        FailoverStack fixture(QSize(900, 500), true);
        QVERIFY(fixture.exposed);
        fixture.drawing->drawSinglePlayer(address(11), true);
        const Form *tile = fixture.drawing->displays().first().tile;
        PaintCounter counter(fixture.page);
        QVERIFY(counter.exposed);
        QVERIFY(counter.settle());

        counter.reset();
        for (int tick = 0; tick < 3; ++tick) {
            fixture.drawing->drawSinglePlayer(address(11), true);
            QVERIFY(counter.settle());
        }
        QCOMPARE(counter.paints, 0);
        // The same tile object is kept, so the unchanged calls built nothing new.
        QCOMPARE(fixture.drawing->displays().first().tile, tile);

        fixture.drawing->drawSinglePlayer(address(11), false);
        QVERIFY(counter.settle());
        QCOMPARE(fixture.captions(), QStringList{"[This System]\n10.0.0.11\n[Not Connected]"});
        // A new size, another address: drawn again.
        fixture.stack.resize(1000, 600);
        // Waits until the page's resize has been delivered, since the drawing reads the page size.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.page->size(), QSize(1000, 600), patience::busyMachineMs);
        const int width = fixture.drawing->geometry().columnWidth;
        fixture.drawing->drawSinglePlayer(address(11), false);
        // After a resize, the same address and status are drawn again with the new geometry.
        QVERIFY(fixture.drawing->geometry().columnWidth != width);
        fixture.drawing->drawSinglePlayer(address(12), false);
        QCOMPARE(fixture.captions(), QStringList{"[This System]\n10.0.0.12\n[Not Connected]"});
    }

    void passKeepsAnInstructionCurrent_data()
    {
        QTest::addColumn<int>("current");
        QTest::newRow("instruction page") << 0;
        QTest::newRow("failover-off page") << 2;
    }

    void passKeepsAnInstructionCurrent()
    {
        QFETCH(int, current);
        FailoverStack fixture(QSize(1000, 600), false);
        QVERIFY(fixture.exposed);
        // Redraws on every resize of the page, as the window does.
        ResizeWatcher redraw([&fixture] { fixture.drawing->drawRing(ring(2)); });
        fixture.page->installEventFilter(&redraw);
        fixture.stack.setCurrentIndex(current);

        fixture.drawing->drawRing(ring(2));
        fixture.stack.resize(1100, 700);
        // Delivers the resize, so the watcher's redraw runs before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(fixture.stack.currentIndex(), current);
        QCOMPARE(fixture.drawing->players().size(), 2);
    }

    void passFromAnotherPageShowsTheDrawing()
    {
        FailoverStack fixture(QSize(1000, 600), false);
        QVERIFY(fixture.exposed);
        // The other page is not one the drawing may leave current, so drawRing must bring the
        // drawing's page forward.
        fixture.stack.setCurrentWidget(fixture.other);
        fixture.drawing->drawRing(ring(2));
        QCOMPARE(fixture.stack.currentWidget(), fixture.page);
    }

    // Showing the hidden page inside a pass delivers its pending resize; the redraw it asks for
    // must not run a second pass inside the first.
    void passStartedFromShowingThePageDoesNotNest()
    {
        FailoverStack fixture(QSize(800, 500), false);
        QVERIFY(fixture.exposed);
        fixture.stack.setCurrentWidget(fixture.other);
        // The page is hidden, so it only gets the new size when it is shown again.
        fixture.stack.resize(1000, 600);
        QCoreApplication::processEvents();

        ResizeWatcher redraw([&fixture] { fixture.drawing->drawRing(ring(3)); });
        fixture.page->installEventFilter(&redraw);
        // Showing the page inside this pass delivers the pending resize, and the watcher calls
        // drawRing again. The counts below then show that a single ring of three players was
        // built.
        fixture.drawing->drawRing(ring(3));

        QVERIFY(redraw.resizes > 0);
        QCOMPARE(fixture.drawing->players().size(), 3);
        QCOMPARE(fixture.drawing->displays().size(), 3);
        QCOMPARE(fixture.countOf("Form"), 3);
        QCOMPARE(fixture.countOf("Line"), 2 * 3 + 4);
        // The geometry must come from the 1000 x 600 size, not from the earlier 800 x 500.
        QCOMPARE(fixture.drawing->geometry().columnWidth,
                 FailoverGeometry::forRing(QSize(1000, 600), 3, false).columnWidth);
        QVERIFY(!fixture.drawing->isPassRunning());
    }

    void tinyPageDrawsWithoutNegativeSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("led");
        QTest::newRow("50 x 50") << QSize(50, 50) << false;
        QTest::newRow("50 x 50, LED legend") << QSize(50, 50) << true;
        QTest::newRow("5 x 5") << QSize(5, 5) << true;
    }

    void tinyPageDrawsWithoutNegativeSizes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, led);
        FailoverStack fixture(size, led);
        QVERIFY(fixture.exposed);
        QCOMPARE(fixture.page->size(), size);
        // Any warning logged from here on, such as one about a negative size, fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        fixture.drawing->drawRing(ring(2));
        fixture.drawing->updateLinks(ring(2), ownKey);
        fixture.drawing->drawSinglePlayer(address(1), false);
        const FailoverGeometry &g = fixture.drawing->geometry();
        // Every size stays zero or above, however small the page.
        for (int value : {g.columnWidth, g.pictureHeight, g.rowHeight, g.displayWidth, g.displayOffset})
            QVERIFY(value >= 0);
        // The page can still be grabbed after all three kinds of pass.
        QVERIFY(!fixture.page->grab().isNull());
    }

    // No partner exists; each entry is drawn by its own status.
    void ringsWithoutPartners_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("1") << 1 << QStringList{"[This System]\n10.0.0.1\n[Operational]"};
        QTest::newRow("5") << 5
                           << QStringList{"[This System]\n10.0.0.1\n[Operational]", "10.0.0.2\n[Not Connected]",
                                          "10.0.0.3\n[Not Connected]", "10.0.0.4\n[Not Connected]",
                                          "10.0.0.5\n[Not Connected]"};
    }

    void ringsWithoutPartners()
    {
        QFETCH(int, count);
        FailoverStack fixture(QSize(1200, 800), false);
        QVERIFY(fixture.exposed);
        fixture.drawing->drawRing(ring(count));
        fixture.drawing->updateLinks(ring(count), ownKey);
        QTEST(fixture.captions(), "captions");
        // Two connectors per player plus the four legend samples, even for the entries that have
        // no partner.
        QCOMPARE(fixture.countOf("Line"), 2 * count + 4);
    }
};

// Widgets need a full application object, so this test uses QTEST_MAIN instead of the appless or
// guiless forms.
QTEST_MAIN(TestFailoverPageDrawing)
#include "tst_failoverpagedrawing.moc"
