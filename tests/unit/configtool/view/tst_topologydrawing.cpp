// The topology diagram: its geometry as numbers, the widgets and scene items each mode
// draws and where, which links grow and which stand, the failover page's notice rule, and
// the tool's display tile.

#include "recordingnotice.h"

#include "view/form.h"
#include "view/lineitem.h"
#include "view/topologydrawing.h"
#include "view/topologygeometry.h"
#include "wizard/wizardwalk.h"

#include <QGraphicsView>
#include <QLabel>
#include <QTest>

namespace {

VYXData player(const QString &letter, int ip, int ports = 1, int state = 0)
{
    VYXData p;
    p.setKey(QStringLiteral("key-") + letter);
    p.setIp(quint32(0x0A000000 + ip));
    p.setPorts(ports);
    p.configState = state;
    p.topologyLabel = QStringLiteral("VYX-%1\n10.0.0.%2").arg(letter).arg(ip);
    return p;
}

// "x,y p1>p2 style" per line item of the scene, in the order they were added.
QStringList lines(const QGraphicsScene *scene)
{
    QStringList described;
    QList<QGraphicsItem *> items = scene->items(Qt::AscendingOrder);
    for (QGraphicsItem *item : items) {
        auto *line = dynamic_cast<LineItem *>(item);
        if (!line)
            continue;
        described << QStringLiteral("%1,%2 %3,%4>%5,%6 %7")
                         .arg(line->pos().x())
                         .arg(line->pos().y())
                         .arg(line->p1().x())
                         .arg(line->p1().y())
                         .arg(line->p2().x())
                         .arg(line->p2().y())
                         .arg(line->pen().style() == Qt::DotLine ? "dotted" : "solid");
    }
    return described;
}

QString rect(const QWidget *widget)
{
    const QRect r = widget->geometry();
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The worked example below is a 600 x 300 drawing area: the view is that area with the
// drawing's margin around it, and every position moves by the margin.
constexpr int m = TopologyGeometry::margin;
const QSize exampleView(600 + 2 * m, 300 + 2 * m);

// Lines described in the example area's coordinates, as they lie in the view.
QStringList shifted(const QStringList &described)
{
    QStringList lines;
    for (const QString &line : described) {
        const int comma = int(line.indexOf(QLatin1Char(',')));
        const int blank = int(line.indexOf(QLatin1Char(' ')));
        lines << QStringLiteral("%1,%2%3")
                     .arg(line.left(comma).toInt() + m)
                     .arg(line.mid(comma + 1, blank - comma - 1).toInt() + m)
                     .arg(line.mid(blank));
    }
    return lines;
}

} // namespace

class TopologyDrawingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void geometry_data();
    void geometry();
    void widgetsOfADraw();
    void framedViewKeepsItsMargin();
    void laidOutAgainForANewSize();
    void primaryLinkGrowsThenStands();
    void passedPlayerStandsWhileCurrent();
    void summaryDrawsEveryLinkStatic();
    void edid2Notice_data();
    void edid2Notice();
    void tooSmallViewDrawsEmptyWidgets();
    void displayTile();

private:
    std::unique_ptr<WizardWalk> walk;
    RecordingNotice notice;
    std::unique_ptr<QGraphicsView> view;
    std::unique_ptr<TopologyDrawing> drawing;
    QList<VYXData> two;
};

void TopologyDrawingTest::init()
{
    walk = std::make_unique<WizardWalk>();
    notice = RecordingNotice();
    view = std::make_unique<QGraphicsView>();
    view->setFrameShape(QFrame::NoFrame);
    view->resize(exampleView);
    drawing = std::make_unique<TopologyDrawing>(*walk, notice);
    two = {player("A", 1), player("B", 2)};
}

// Each row gives the drawing area inside the margin and the figures of the layout in that
// area's coordinates; the view is the area with the margin around it, so in the view every
// size stays and every position moves by the margin.
void TopologyDrawingTest::geometry_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("players");
    QTest::addColumn<QList<int>>("sizes");   // w, t, dw, dh
    QTest::addColumn<QList<int>>("columns"); // x(i)
    QTest::addColumn<QList<int>>("rows");    // y(i)
    QTest::addColumn<QList<int>>("primary0");
    QTest::addColumn<QList<int>>("secondary0");

    QTest::newRow("two players in 600 x 300")
        << QSize(600, 300) << 2 << QList<int>{190, 63, 108, 54} << QList<int>{118, 318} << QList<int>{136, 200}
        << QList<int>{183, 126, 108, 176} << QList<int>{464, 126, 108, 161};
    QTest::newRow("columns narrower than 2d: tiles w by w/2")
        << QSize(300, 600) << 2 << QList<int>{90, 30, 90, 45} << QList<int>{100, 200} << QList<int>{70, 125}
        << QList<int>{130, 60, 90, 103} << QList<int>{269, 60, 90, 90};
    // dh / 20 = 4.2 is 4.1999998 in single precision: 62, not 63.
    QTest::newRow("single-precision rounding of the link height")
        << QSize(600, 388) << 2 << QList<int>{190, 63, 168, 84} << QList<int>{178, 378} << QList<int>{136, 230}
        << QList<int>{243, 126, 168, 198} << QList<int>{524, 126, 168, 176};
    QTest::newRow("four players: the first one's secondary link from the last")
        << QSize(1000, 500) << 4 << QList<int>{190, 63, 144, 72} << QList<int>{154, 354, 554, 754}
        << QList<int>{136, 218, 300, 382} << QList<int>{219, 126, 144, 190} << QList<int>{900, 126, 144, 171};
    QTest::newRow("a view too small for its gaps")
        << QSize(20, 20) << 2 << QList<int>{-3, -1, -3, -1} << QList<int>{7, 14} << QList<int>{8, 17}
        << QList<int>{6, -2, -3, 8} << QList<int>{12, -2, -3, 8};
}

void TopologyDrawingTest::geometry()
{
    QFETCH(QSize, area);
    QFETCH(int, players);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, columns);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, primary0);
    QFETCH(QList<int>, secondary0);

    const TopologyGeometry g(area.width() + 2 * m, area.height() + 2 * m, players);
    QCOMPARE((QList<int>{g.playerWidth(), g.pictureHeight(), g.tileWidth(), g.tileHeight()}), sizes);
    const auto inArea = [](int position) { return position - m; };
    QCOMPARE(inArea(g.captionY()), 0);
    QCOMPARE(inArea(g.pictureY()), sizes.at(1));
    QCOMPARE(inArea(g.tileX()), 0);
    QList<int> x, y;
    for (int i = 0; i < players; ++i) {
        x << inArea(g.columnX(i));
        y << inArea(g.tileY(i));
    }
    QCOMPARE(x, columns);
    QCOMPARE(y, rows);
    const auto numbers = [&](const AnimationCoordinates &c) {
        return QList<int>{inArea(c.linkX), inArea(c.topY), inArea(c.tileEdgeX), inArea(c.linkY)};
    };
    QCOMPARE(numbers(g.primaryLink(0)), primary0);
    QCOMPARE(numbers(g.secondaryLink(0)), secondary0);
}

void TopologyDrawingTest::widgetsOfADraw()
{
    drawing->draw(view.get(), TopologyDrawing::Mode::Primary, two);
    QCOMPARE(drawing->labels().size(), 2);
    QCOMPARE(drawing->tiles().size(), 2);
    const TopologyDrawing::VYXLabel second = drawing->labels().at(1);
    QCOMPARE(second.caption->parent(), view.get());
    QCOMPARE(second.caption->text(), QStringLiteral("VYX-B\n10.0.0.2"));
    QCOMPARE(rect(second.caption), QStringLiteral("%1,%2 190x63").arg(318 + m).arg(m));
    QCOMPARE(rect(second.picture), QStringLiteral("%1,%2 190x63").arg(318 + m).arg(63 + m));
    QCOMPARE(second.picture->pixmap().size(), QSize(190, 63));
    QCOMPARE(rect(drawing->tiles().at(1).tile), QStringLiteral("%1,%2 108x54").arg(m).arg(200 + m));
    QCOMPARE(drawing->tiles().at(1).tile->findChild<QLabel *>("displaylabel")->pixmap().size(), QSize(108, 54));
    QCOMPARE(view->scene(), drawing->scene());
    QCOMPARE(drawing->scene()->sceneRect(), QRectF(QPointF(0, 0), exampleView));

    // The next draw, in any view, replaces everything of this one.
    QPointer<QLabel> oldCaption = second.caption;
    QPointer<QGraphicsScene> oldScene = drawing->scene();
    QGraphicsView summary;
    summary.resize(600, 300);
    drawing->draw(&summary, TopologyDrawing::Mode::Summary, {two.at(0)});
    QVERIFY(oldCaption.isNull());
    QVERIFY(oldScene.isNull());
    QCOMPARE(drawing->labels().size(), 1);
    QCOMPARE(drawing->labels().at(0).caption->parent(), &summary);

    // An empty list leaves the diagram as it is.
    drawing->draw(view.get(), TopologyDrawing::Mode::Primary, {});
    QCOMPARE(drawing->labels().size(), 1);
}

// In a view with a frame the drawing lies in the viewport, the margin inside it, and the
// links start at the bottom of their player pictures and end at the tiles' edge.
void TopologyDrawingTest::framedViewKeepsItsMargin()
{
    QGraphicsView framed;
    framed.setFrameShape(QFrame::Box);
    framed.setLineWidth(3);
    framed.resize(exampleView);
    framed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&framed));
    drawing->draw(&framed, TopologyDrawing::Mode::Summary, two);

    const QRect inside = framed.viewport()->geometry().adjusted(m, m, -m, -m);
    for (const TopologyDrawing::VYXLabel &label : drawing->labels()) {
        QVERIFY2(inside.contains(label.caption->geometry()), qPrintable(rect(label.caption)));
        QVERIFY2(inside.contains(label.picture->geometry()), qPrintable(rect(label.picture)));
    }
    for (const TopologyDrawing::DisplayLabel &tile : drawing->tiles())
        QVERIFY2(inside.contains(tile.tile->geometry()), qPrintable(rect(tile.tile)));

    const auto inView = [&](const QPointF &scenePoint) {
        return framed.mapFromScene(scenePoint) + framed.viewport()->pos();
    };
    const int pictureBottom = drawing->labels().at(0).picture->geometry().bottom() + 1;
    const int tileEdge = drawing->tiles().at(0).tile->geometry().right() + 1;
    QList<QGraphicsItem *> items = drawing->scene()->items(Qt::AscendingOrder);
    QCOMPARE(items.size(), 8);
    for (QGraphicsItem *item : items) {
        auto *line = dynamic_cast<LineItem *>(item);
        QVERIFY(line);
        const QRectF bounds = line->sceneBoundingRect();
        QVERIFY(inside.contains(QRect(inView(bounds.topLeft()), inView(bounds.bottomRight()))));
        const QPoint start = inView(line->mapToScene(line->line().p1()));
        const QPoint end = inView(line->mapToScene(line->line().p2()));
        if (start.x() == end.x())
            QCOMPARE(start.y(), pictureBottom); // down from the picture
        else
            QCOMPARE(qMin(start.x(), end.x()), tileEdge); // across to the tile
    }
}

// A page's view is drawn as the page is switched to, before its layout gave it its size:
// the drawing follows the view's next size. Another view's size is no concern of it.
void TopologyDrawingTest::laidOutAgainForANewSize()
{
    view->resize(300, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    drawing->draw(view.get(), TopologyDrawing::Mode::Summary, two);
    QCOMPARE(drawing->scene()->sceneRect(), QRectF(0, 0, 300, 200));

    view->resize(exampleView);
    QCOMPARE(drawing->scene()->sceneRect(), QRectF(QPointF(0, 0), exampleView));
    QCOMPARE(rect(drawing->tiles().at(1).tile), QStringLiteral("%1,%2 108x54").arg(m).arg(200 + m));
    QCOMPARE(lines(drawing->scene()).mid(0, 2), shifted({"183,126 0,0>0,50 solid", "108,176 0,0>75,0 solid"}));

    QGraphicsView other;
    other.resize(exampleView);
    other.show();
    drawing->draw(&other, TopologyDrawing::Mode::Summary, two);
    view->resize(400, 200);
    QCOMPARE(drawing->labels().at(0).caption->parent(), &other);
    QCOMPARE(drawing->scene(), other.scene());
}

void TopologyDrawingTest::primaryLinkGrowsThenStands()
{
    walk->setCurrentPlayer(two.at(0));
    drawing->draw(view.get(), TopologyDrawing::Mode::Primary, two);
    QCOMPARE(drawing->primaryDrawn(), QList<VYXData>{two.at(0)});
    // The vertical part grows from the player down, then the horizontal part to the tile.
    QCOMPARE(lines(drawing->scene()).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(lines(drawing->scene()), shifted({"183,126 0,0>0,50 solid", "183,176 -75,0>0,0 solid"}),
                              10000);

    // B becomes current: A stands, B grows; C was never current and is not drawn.
    walk->setCurrentPlayer(two.at(1));
    drawing->draw(view.get(), TopologyDrawing::Mode::Primary, two);
    QCOMPARE(lines(drawing->scene()),
             shifted({"183,126 0,0>0,50 solid", "108,176 0,0>75,0 solid", "383,126 0,0>0,0 solid"}));
}

void TopologyDrawingTest::passedPlayerStandsWhileCurrent()
{
    walk->setCurrentPlayer(two.at(0));
    drawing->draw(view.get(), TopologyDrawing::Mode::Secondary, two);
    two[0].setPortsconfigured(true);
    drawing->draw(view.get(), TopologyDrawing::Mode::Secondary, two);
    // A's secondary link comes from B's column and stands, dotted.
    QCOMPARE(lines(drawing->scene()), shifted({"464,126 0,0>0,35 dotted", "108,161 0,0>356,0 dotted"}));
    QCOMPARE(drawing->secondaryDrawn(), QList<VYXData>{two.at(0)});
    QVERIFY(drawing->primaryDrawn().isEmpty());

    // The discovery entry forgets who was drawn: nothing stands any more.
    drawing->forgetDrawnPlayers();
    drawing->draw(view.get(), TopologyDrawing::Mode::Secondary, two);
    QCOMPARE(lines(drawing->scene()), QStringList());
}

void TopologyDrawingTest::summaryDrawsEveryLinkStatic()
{
    walk->setCurrentPlayer(two.at(0));
    drawing->draw(view.get(), TopologyDrawing::Mode::Summary, two);
    QCOMPARE(lines(drawing->scene()),
             shifted({"183,126 0,0>0,50 solid", "108,176 0,0>75,0 solid", "383,126 0,0>0,114 solid",
                      "108,240 0,0>275,0 solid", "464,126 0,0>0,35 dotted", "108,161 0,0>356,0 dotted",
                      "264,126 0,0>0,99 dotted", "108,225 0,0>156,0 dotted"}));
    QVERIFY(drawing->primaryDrawn().isEmpty());
}

void TopologyDrawingTest::edid2Notice_data()
{
    QTest::addColumn<int>("state"); // WizardState
    QTest::addColumn<int>("configState");
    QTest::addColumn<int>("ports");
    QTest::addColumn<bool>("startsVisible");
    QTest::addColumn<QStringList>("changes");

    const QString incorrect = QStringLiteral("notice InCorrect Connections.\n Follow the animations");
    QTest::newRow("Edid2, state 1, both ports: shown")
        << int(WizardState::Edid2) << 1 << 3 << false << QStringList{incorrect};
    QTest::newRow("Edid2, state 1, one port: hidden")
        << int(WizardState::Edid2) << 1 << 1 << true << QStringList{"notice off"};
    QTest::newRow("Edid2, state 3: left alone") << int(WizardState::Edid2) << 3 << 3 << true << QStringList{};
    QTest::newRow("Hdmi2, state 1, both ports: left alone")
        << int(WizardState::Hdmi2) << 1 << 3 << false << QStringList{};
}

void TopologyDrawingTest::edid2Notice()
{
    QFETCH(int, state);
    QFETCH(int, configState);
    QFETCH(int, ports);
    QFETCH(bool, startsVisible);
    QFETCH(QStringList, changes);

    if (startsVisible)
        notice.showNotice(QStringLiteral("earlier"));
    notice.changes.clear();
    walk->setCurrentState(WizardState(state));
    walk->setCurrentPlayer(player("A", 1, ports, configState));
    drawing->draw(view.get(), TopologyDrawing::Mode::Secondary, two);
    QCOMPARE(notice.changes, changes);
    // The primary page never touches it.
    notice.changes.clear();
    drawing->draw(view.get(), TopologyDrawing::Mode::Primary, two);
    QCOMPARE(notice.changes, QStringList());
}

void TopologyDrawingTest::tooSmallViewDrawsEmptyWidgets()
{
    view->resize(20, 20);
    walk->setCurrentPlayer(two.at(0));
    drawing->draw(view.get(), TopologyDrawing::Mode::Primary, two);
    QCOMPARE(drawing->labels().size(), 2);
    QVERIFY(drawing->labels().at(0).picture->pixmap().isNull());
    QVERIFY(drawing->tiles().at(0).tile->findChild<QLabel *>("displaylabel")->pixmap().isNull());
}

void TopologyDrawingTest::displayTile()
{
    Form tile;
    QCOMPARE(tile.size(), QSize(140, 69));
    QCOMPARE(tile.windowTitle(), QStringLiteral("Form"));
    auto *display = tile.findChild<QLabel *>("displaylabel");
    QVERIFY(tile.findChild<QFrame *>("horizontalFrame"));
    QCOMPARE(display->text(), QStringLiteral("1234"));
    QCOMPARE(display->font().pointSize(), 20);
    QCOMPARE(tile.findChild<QLabel *>("label")->text(), QStringLiteral("H1"));
    QCOMPARE(tile.findChild<QLabel *>("label")->styleSheet(),
             QStringLiteral("background-color: rgb(0, 0, 0);\nborder: 0.5px solid black;"));
    QCOMPARE(tile.findChild<QLabel *>("label_2")->text(), QStringLiteral("H2"));
    tile.show();
    QVERIFY(tile.findChild<QLabel *>("label")->isVisible());

    tile.pubSetTVDisplayImage(QStringLiteral("VYX-A\n10.0.0.1"), 54, 108);
    QVERIFY(!tile.findChild<QLabel *>("label")->isVisible());
    QVERIFY(!tile.findChild<QLabel *>("label_2")->isVisible());
    const QImage painted = display->pixmap().toImage();
    QCOMPARE(painted.size(), QSize(108, 54));
    // The caption is painted white into the picture.
    bool white = false;
    for (int y = 0; y < painted.height() && !white; ++y)
        for (int x = 0; x < painted.width() && !white; ++x)
            white = painted.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(white);
}

QTEST_MAIN(TopologyDrawingTest)
#include "tst_topologydrawing.moc"
