// How a desktop program's window fits the primary screen: 70 % of the width and the
// program's share of the height, truncated, as the smallest size, the whole available
// geometry as the largest, centred with odd differences halved toward zero.

#include "desktop/windowsizing.h"

#include <QTest>
#include <QWidget>

class TestWindowSizing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The centred position is half the difference between the available size and the window size,
    // added to the available origin. For 1920x1040 and a 1500x800 window, that is 420 / 2 = 210
    // and 240 / 2 = 120. The minimum width is 0.7 of the width, truncated: 1920 gives 1344 and
    // 1280 gives 896.
    void fitsTheAvailableGeometry_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<double>("heightShare");
        QTest::addColumn<QSize>("window"); // the size the show leaves the window
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<QPoint>("position");

        QTest::newRow("1920x1040") << QRect(0, 0, 1920, 1040) << 0.7 << QSize(1500, 800) << QSize(1344, 728)
                                   << QSize(1920, 1040) << QPoint(210, 120);
        QTest::newRow("height 720 gives 503") << QRect(0, 0, 1280, 720) << 0.7 << QSize(1000, 600) << QSize(896, 503)
                                              << QSize(1280, 720) << QPoint(140, 60);
        // The width differs by 101, which is halved toward zero to 50; the heights are equal, so y
        // stays 0.
        QTest::newRow("101 px narrower") << QRect(0, 0, 1920, 1040) << 0.7 << QSize(1819, 1040) << QSize(1344, 728)
                                         << QSize(1920, 1040) << QPoint(50, 0);
        // 1600 - 1201 = 399 halves to 199 and 876 - 700 = 176 to 88. Both are then added to the
        // origin at 1920, 24.
        QTest::newRow("origin not at zero") << QRect(1920, 24, 1600, 876) << 0.7 << QSize(1201, 700) << QSize(1120, 613)
                                            << QSize(1600, 876) << QPoint(1920 + 199, 24 + 88);
        // The configuration tool keeps 80 % of the height.
        QTest::newRow("1920x1040 at 80 % height") << QRect(0, 0, 1920, 1040) << 0.8 << QSize(1500, 900)
                                                  << QSize(1344, 832) << QSize(1920, 1040) << QPoint(210, 70);
        // 719 × 0.8 = 575.2 truncates to 575. The window fills the whole available area, so
        // nothing is left to centre and it lands on the origin.
        QTest::newRow("height 719 at 80 % gives 575")
            << QRect(0, 0, 1280, 719) << 0.8 << QSize(1280, 719) << QSize(896, 575) << QSize(1280, 719) << QPoint(0, 0);
    }

    void fitsTheAvailableGeometry()
    {
        QFETCH(QRect, available);
        QFETCH(double, heightShare);
        QFETCH(QSize, window);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QFETCH(QPoint, position);

        // The plain computations are checked first, then place() is checked for applying the same
        // values to a real window.
        const WindowSizing sizing(available, heightShare);
        QCOMPARE(sizing.minimumSize(), minimum);
        QCOMPARE(sizing.maximumSize(), maximum);
        QCOMPARE(sizing.centredPosition(window), position);

        QWidget widget;
        widget.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        QPoint positionWhenShown;
        // place() runs the callback at the show. The callback records where the window stood at
        // that moment, then resizes it the way a show would. The expected result needs place() to
        // put the window at the available top-left before the callback, and to centre it only on
        // the size the callback left.
        sizing.place(&widget, [&] {
            positionWhenShown = widget.pos();
            widget.resize(window);
        });
        QCOMPARE(widget.minimumSize(), minimum);
        QCOMPARE(widget.maximumSize(), maximum);
        // At the show the window must already stand on the screen, at the available area's corner.
        QCOMPARE(positionWhenShown, available.topLeft());
        QCOMPARE(widget.pos(), position);
    }
};

QTEST_MAIN(TestWindowSizing)
#include "tst_windowsizing.moc"
