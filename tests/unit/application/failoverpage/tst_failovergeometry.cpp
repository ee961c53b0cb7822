// Sizes and connector ends of the failover drawing, worked out by hand for small pages.

#include "failoverpage/failovergeometry.h"

#include <QTest>

using failoverpage::FailoverGeometry;

// The tests compare FailoverGeometry's sizes and coordinates with values worked out by hand. Gap
// is 10, as the firstPlayerX cases show: 323 + 2 x 10 = 343.
class TestFailoverGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per page size, pairing count and LED flag. The expected widths show the LED legend
    // costing as much width as one more player: 2 players with it get the 240 that 3 players get
    // without it.
    void ringSizes_data()
    {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<int>("pairings");
        QTest::addColumn<bool>("led");
        // pictureHeight and displayOffset are read by name through QTEST, so ringSizes fetches
        // only the other three expected values.
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<int>("pictureHeight");
        QTest::addColumn<int>("displayOffset");
        QTest::addColumn<int>("rowHeight");

        // Page 1000 x 600: W = 990, H = 590.
        QTest::newRow("2 players") << QSize(1000, 600) << 2 << false << 323 << 107 << 27 << 164;
        QTest::newRow("2 players, LED legend") << QSize(1000, 600) << 2 << true << 240 << 80 << 20 << 195;
        QTest::newRow("3 players") << QSize(1000, 600) << 3 << false << 240 << 80 << 20 << 126;
        QTest::newRow("3 players, LED legend") << QSize(1000, 600) << 3 << true << 190 << 63 << 16 << 139;
        QTest::newRow("4 players") << QSize(1000, 600) << 4 << false << 190 << 63 << 16 << 102;
        QTest::newRow("4 players, LED legend") << QSize(1000, 600) << 4 << true << 156 << 52 << 13 << 108;
        // Column 1309: 1309 / 935 = 1.4 is kept as a float just below 1.4, so the offset is 111, not 112.
        QTest::newRow("offset after a float quotient") << QSize(3957, 2000) << 2 << false << 1309 << 436 << 111 << 493;
        // Too small for the gaps: nothing goes negative.
        QTest::newRow("tiny page") << QSize(50, 50) << 2 << false << 6 << 2 << 0 << 8;
        // With the page under the gaps, or with no pairing at all, every size is expected to be
        // zero rather than negative.
        QTest::newRow("smaller than the gaps") << QSize(20, 20) << 2 << true << 0 << 0 << 0 << 0;
        QTest::newRow("no pairing") << QSize(1000, 600) << 0 << false << 0 << 0 << 0 << 0;
    }

    void ringSizes()
    {
        QFETCH(QSize, page);
        QFETCH(int, pairings);
        QFETCH(bool, led);
        QFETCH(int, columnWidth);
        QFETCH(int, rowHeight);

        const FailoverGeometry g = FailoverGeometry::forRing(page, pairings, led);
        QCOMPARE(g.columnWidth, columnWidth);
        QTEST(g.pictureHeight, "pictureHeight");
        QTEST(g.displayOffset, "displayOffset");
        QCOMPARE(g.rowHeight, rowHeight);
        // For every row the tile is expected to be twice as wide as a row is high.
        QCOMPARE(g.displayWidth, 2 * rowHeight);
    }

    // A single player has its own rules. The legend height is capped at 180 and falls below the
    // cap only on a narrow page: 300 x 400 gives 90.
    void singlePlayerSizes_data()
    {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<bool>("led");
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<int>("pictureHeight");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("legendHeight");

        // Page 900 x 500: W = 890; the legend is capped at 180.
        QTest::newRow("without LED legend") << QSize(900, 500) << false << 290 << 96 << 145 << 180;
        QTest::newRow("with LED legend") << QSize(900, 500) << true << 215 << 71 << 145 << 180;
        // On a 200-high page the row shrinks to the picture height, 96, while the 500-high page
        // gives 145.
        QTest::newRow("low page keeps the picture height") << QSize(900, 200) << false << 290 << 96 << 96 << 180;
        QTest::newRow("narrow page, legend below the cap") << QSize(300, 400) << false << 90 << 30 << 140 << 90;
        QTest::newRow("smaller than the gaps") << QSize(10, 10) << true << 0 << 0 << 0 << 0;
    }

    void singlePlayerSizes()
    {
        QFETCH(QSize, page);
        QFETCH(bool, led);
        const FailoverGeometry g = FailoverGeometry::forSinglePlayer(page, led);
        QTEST(g.columnWidth, "columnWidth");
        QTEST(g.pictureHeight, "pictureHeight");
        QTEST(g.rowHeight, "rowHeight");
        QTEST(g.legendHeight(), "legendHeight");
        QCOMPARE(g.displayWidth, 2 * g.rowHeight);
    }

    // For 900 x 800 the column is 290, so the player stands at 290 + 20 = 310. The room for the
    // tile is 310 - 10 = 300, which fits a row of 150 and a tile 300 wide. A 900 x 500 page
    // already fits with 145.
    void singlePlayerTileFitsLeftOfThePlayer_data()
    {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<int>("rowHeight");
        // 900 x 800: row 295 would make a tile 590 wide left of x 310; the room is 300.
        QTest::newRow("tall page") << QSize(900, 800) << 150;
        QTest::newRow("room enough") << QSize(900, 500) << 145;
    }

    void singlePlayerTileFitsLeftOfThePlayer()
    {
        QFETCH(QSize, page);
        FailoverGeometry g = FailoverGeometry::forSinglePlayer(page, false);
        const int playerX = FailoverGeometry::firstPlayerX(g.columnWidth, 0, false);
        g.fitTileLeftOf(playerX);
        QTEST(g.rowHeight, "rowHeight");
        QCOMPARE(g.displayWidth, 2 * g.rowHeight);
        // Besides the tile width, a gap must still fit between the tile and the player.
        QVERIFY(playerX - g.displayWidth - FailoverGeometry::gap >= 0);
    }

    void firstPlayerIsRightOfTheLegends()
    {
        // With the LED legend the player moves right by the legend's width and one more gap: 240 +
        // 20 + 240 + 10 = 510. Without it the legend argument is ignored, so 999 still gives 343.
        QCOMPARE(FailoverGeometry::firstPlayerX(240, 240, true), 510);
        QCOMPARE(FailoverGeometry::firstPlayerX(323, 999, false), 343);
    }

    // Two players on 1000 x 600 (column 323, picture 107, offset 27, row 164, display 328).
    void ringPositionsAndConnectorEnds()
    {
        const FailoverGeometry g = FailoverGeometry::forRing(QSize(1000, 600), 2, false);
        const int firstX = FailoverGeometry::firstPlayerX(323, 0, false);
        QCOMPARE(g.playerOrigin(0, firstX), QPoint(343, 0));
        // Players are one column plus one gap apart: 343 + 323 + 10 = 676.
        QCOMPARE(g.playerOrigin(1, firstX), QPoint(676, 0));
        // Below the two picture rows, one gap, then a gap before each tile.
        QCOMPARE(g.tileOrigin(0), QPoint(27, 234));
        // The next tile is one row and one gap lower: 234 + 164 + 10 = 408.
        QCOMPARE(g.tileOrigin(1), QPoint(27, 408));

        // 323 / 935 x 320 = 110.5, x 720 = 248.7.
        QCOMPARE(g.primaryStart(QPoint(343, 0)), QPoint(453, 214));
        // Both starts sit at twice the picture height (2 x 107 = 214) below the player's origin.
        // Their x offsets are truncated, not rounded, so 110.5 gives 110.
        QCOMPARE(g.standbyStart(QPoint(343, 0)), QPoint(591, 214));
        // 164 / 20.0 x 15 is just below 123 in double precision; 164 / 20 = 8 (whole), x 5 = 40.
        QCOMPARE(g.primaryEnd(QPoint(27, 234)), QPoint(27 + 328, 234 + 122));
        // Both ends lie on the tile's right edge, at x + displayWidth. Only their heights differ,
        // with primary at 122 and standby at 40.
        QCOMPARE(g.standbyEnd(QPoint(27, 408)), QPoint(27 + 328, 408 + 40));
    }

    void connectorStartsTruncateInDouble()
    {
        FailoverGeometry g;
        // Only the two fields that the start points read are set; the rest keep their defaults.
        g.columnWidth = 1309; // 1.4 of 935: x 320 rounds to 448 exactly, x 720 stays below 1008
        g.pictureHeight = 436;
        QCOMPARE(g.primaryStart(QPoint(0, 0)), QPoint(448, 872));
        QCOMPARE(g.standbyStart(QPoint(0, 0)), QPoint(1007, 872));
    }
};

// These tests build no widgets, so they run without an application object.
QTEST_APPLESS_MAIN(TestFailoverGeometry)
#include "tst_failovergeometry.moc"
