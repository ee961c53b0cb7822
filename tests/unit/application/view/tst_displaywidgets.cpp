// The failover drawing's display tile and connector, rendered offscreen and read pixel by pixel.

#include "view/form.h"
#include "view/line.h"
#include "widgets/displaytile.h"

#include <QLabel>
#include <QLayout>
#include <QTest>

namespace {

// Compared exactly against rendered pixels, so the line colour must reach the image unblended.
const QColor kYellow(255, 255, 0);

QImage rendered(QWidget &widget)
{
    // A transparent ARGB32 canvas keeps unpainted pixels at alpha 0, which is what painted()
    // tests.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// The smallest rectangle holding every pixel that passes `keep`.
template <typename Keep>
QRect paintedArea(const QImage &image, Keep keep)
{
    // A null QRect united with a one-pixel rect becomes that rect, so an image with no matching
    // pixel yields an empty rectangle.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (keep(image.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

bool painted(QRgb pixel)
{
    // Any non-zero alpha counts, so antialiased edges widen the area.
    return qAlpha(pixel) > 0;
}

bool white(QRgb pixel)
{
    // Only opaque, near-white pixels pass. The 240 threshold admits lightly antialiased caption
    // pixels, while yellow, whose blue is 0, never passes.
    return qAlpha(pixel) == 255 && qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240;
}

} // namespace

class TestDisplayWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectorRuns_data()
    {
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        QTest::addColumn<QRect>("area");
        // A solid pen of width 2 covers the points' pixel row (column) and the one before it;
        // flat ends stop short of the far pixel.
        QTest::newRow("level points: one horizontal run") << QPoint(10, 50) << QPoint(150, 50) << QRect(10, 49, 140, 2);
        // The vertical run covers columns 59 and 60 and rows 10 to 89; the flat end stops short of
        // row 90.
        QTest::newRow("plumb points: one vertical run") << QPoint(60, 10) << QPoint(60, 90) << QRect(59, 10, 2, 80);
        QTest::newRow("right to left") << QPoint(150, 30) << QPoint(10, 30) << QRect(10, 29, 140, 2);
        // The line runs down at x 20 from y 10, then across at y 80 to x 150. That spans x 19 to
        // 149 and y 10 to 80, so the area is 131 by 71.
        QTest::newRow("down, then across") << QPoint(20, 10) << QPoint(150, 80) << QRect(19, 10, 131, 71);
    }

    // A legend entry: no dots, no caption, only the segments.
    void connectorRuns()
    {
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        QFETCH(QRect, area);
        Line line(nullptr, false, false);
        line.resize(200, 100);
        line.setStyle(Qt::SolidLine);
        line.setColor(kYellow);
        line.setpoints(first, second);
        const QImage image = rendered(line);
        QCOMPARE(paintedArea(image, painted), area);
        // Only a diagonal pair has a corner. It must sit at (first.x, second.y), and the opposite
        // corner must stay empty.
        if (first.x() != second.x() && first.y() != second.y()) {
            // The corner is below the first point, never beside it.
            QCOMPARE(image.pixelColor(first.x(), second.y()), kYellow);
            QVERIFY(!painted(image.pixel(second.x(), first.y())));
        }
    }

    void startValues()
    {
        Line line(nullptr, false, false);
        line.resize(200, 250);
        const QImage image = rendered(line);
        // With no points, style or colour set, the default drawing fills the area from (49,50) to
        // (99,200).
        QCOMPARE(paintedArea(image, painted), QRect(49, 50, 51, 151));
        // Yellow dashes with gaps between them.
        int dashPixels = 0;
        for (int y = 50; y < 200; ++y) {
            if (painted(image.pixel(50, y))) {
                QCOMPARE(image.pixelColor(50, y), kYellow);
                ++dashPixels;
            }
        }
        // Between 51 and 139 of the 150 pixels in column 50 must be painted, so a solid run of all
        // 150, or nothing at all, fails.
        QVERIFY(dashPixels > 50 && dashPixels < 140);
        QVERIFY(line.getText().isEmpty());
    }

    void endDots_data()
    {
        QTest::addColumn<bool>("captionVisible");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("dotColour");
        // With the caption hidden, the dots take the line colour. Once the caption is shown they
        // turn white, even when its text is empty.
        QTest::newRow("caption hidden: dots in the line colour") << false << "Failover" << kYellow;
        QTest::newRow("empty caption shown: white dots") << true << "" << QColor(Qt::white);
        QTest::newRow("caption shown: white dots") << true << "Failover" << QColor(Qt::white);
    }

    void endDots()
    {
        QFETCH(bool, captionVisible);
        QFETCH(QString, caption);
        QFETCH(QColor, dotColour);
        Line line(nullptr, true, captionVisible);
        line.resize(300, 120);
        line.setStyle(Qt::DotLine);
        line.setColor(kYellow);
        line.setText(caption);
        line.setpoints(QPoint(20, 20), QPoint(120, 90));
        QCOMPARE(line.getText(), caption);
        const QImage image = rendered(line);
        // Beside the line's own pixels, inside the dot.
        QCOMPARE(image.pixelColor(17, 20), dotColour);
        QCOMPARE(image.pixelColor(120, 92), dotColour);
        // Searches only the strip from x 140 to 299 and y 60 to 99, right of the second point, so
        // the white dots cannot be taken for caption text.
        const QRect captionArea = paintedArea(image.copy(140, 60, 160, 40), white);
        // The caption is drawn only when it is visible and its text is non-empty.
        QCOMPARE(captionArea.isEmpty(), !captionVisible || caption.isEmpty());
    }

    void captionFollowsVisibility()
    {
        Line line(nullptr, false, false);
        line.resize(300, 120);
        line.setText(QStringLiteral("Primary"));
        line.setpoints(QPoint(20, 20), QPoint(120, 90));
        // The text is set while hidden; setTextVisibility(true) alone must make it appear, with no
        // further setText or setpoints.
        QVERIFY(paintedArea(rendered(line), white).isEmpty());
        line.setTextVisibility(true);
        const QRect caption = paintedArea(rendered(line), white);
        QVERIFY(!caption.isEmpty());
        // Baseline at (second.x + 25, second.y - 5): the text stands right of and above it.
        QVERIFY(caption.left() >= 145 && caption.left() < 150);
        // The bottom may reach 88: the baseline at 85 plus a few pixels of descent.
        QVERIFY(caption.bottom() <= 85 + 3 && caption.bottom() > 70);
    }

    void connectorWithoutWidthDrawsNothing()
    {
        Line line(nullptr, true, true);
        line.resize(200, 100);
        line.setText(QStringLiteral("x"));
        line.setpoints(QPoint(10, 10), QPoint(100, 50));
        // A width of zero, set after everything else, must suppress the segments, the dots and the
        // caption alike.
        line.setWidth(0);
        QVERIFY(paintedArea(rendered(line), painted).isEmpty());
    }

    void tileTextIsWhiteAndCentred()
    {
        Form form(nullptr);
        // The arguments are height then width, as the data rows of tileWithoutAreaShowsNothing
        // name them, which gives a 200 by 100 pixmap.
        form.pubSetTVDisplayImage(QStringLiteral("MMMM"), 100, 200);
        const QLabel *label = form.findChild<QLabel *>(QStringLiteral("displaylabel"));
        QVERIFY(label);
        QVERIFY(label->hasScaledContents());
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        const QImage tile = label->pixmap().toImage();
        QCOMPARE(tile.size(), QSize(200, 100));
        const QRect text = paintedArea(tile, white);
        QVERIFY(!text.isEmpty());
        // Centred by the font's line box: capitals without descenders stand a little high.
        QVERIFY2(qAbs(text.center().x() - 100) <= 3 && qAbs(text.center().y() - 50) <= 6,
                 qPrintable(QStringLiteral("text centred at %1,%2").arg(text.center().x()).arg(text.center().y())));
        // The screen outline is drawn around it and the inside stays see-through.
        QVERIFY(painted(tile.pixel(2, 45)));
        // (2,45) lies on the outline near the left edge, while (30,30) is inside the screen area
        // and must stay transparent.
        QVERIFY(!painted(tile.pixel(30, 30)));
    }

    void tileWithoutAreaShowsNothing_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::newRow("0 x 0") << 0 << 0;
        QTest::newRow("no width") << 40 << 0;
        QTest::newRow("no height") << 0 << 80;
        QTest::newRow("negative") << -5 << 80;
    }

    void tileWithoutAreaShowsNothing()
    {
        QFETCH(int, height);
        QFETCH(int, width);
        // Any warning fails the test, so a zero or negative size must be refused quietly rather
        // than passed to painting code that warns.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        Form form(nullptr);
        form.pubSetTVDisplayImage(QStringLiteral("10.0.0.2"), 100, 200);
        // A valid tile is drawn first, so the null pixmap shows that the old tile was cleared, not
        // merely never set.
        form.pubSetTVDisplayImage(QStringLiteral("10.0.0.2"), height, width);
        QVERIFY(form.findChild<QLabel *>(QStringLiteral("displaylabel"))->pixmap().isNull());
        // renderDisplayTile takes the width before the height, the reverse of
        // pubSetTVDisplayImage.
        QVERIFY(widgets::renderDisplayTile(QStringLiteral(":/resources/vesk-images/Display_Transparent.svg"),
                                           QStringLiteral("x"), width, height)
                    .isNull());
    }

    void tileFormFrame()
    {
        Form form(nullptr);
        QCOMPARE(form.objectName(), QStringLiteral("Form"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        // Both size and baseSize must be 40 by 20 straight after construction.
        QCOMPARE(form.size(), QSize(40, 20));
        QCOMPARE(form.baseSize(), QSize(40, 20));
        QVERIFY(form.findChild<QLayout *>(QStringLiteral("gridLayout")));
    }
};

// QTEST_MAIN creates a GUI application, which widget rendering needs.
QTEST_MAIN(TestDisplayWidgets)
#include "tst_displaywidgets.moc"
