// An open menu that grows stays whole on its screen, wherever it opened.

#include "desktop/menuonscreen.h"
#include "patience.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QTest>

class TestMenuOnScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row opens the menu against one or two screen edges, then grows it: one 40-character
    // entry widens it, twelve short entries lengthen it, and the last row does both.
    void grownMenuStaysOnScreen_data()
    {
        QTest::addColumn<QString>("corner"); // where the menu opens against the screen's edges
        QTest::addColumn<int>("added");      // entries added while it is open
        QTest::addColumn<QString>("text");
        QTest::newRow("top right, a longer entry") << "top right" << 1 << QString(40, QLatin1Char('w'));
        QTest::newRow("bottom left, more entries") << "bottom left" << 12 << QStringLiteral("Exit");
        QTest::newRow("bottom right, both") << "bottom right" << 12 << QString(40, QLatin1Char('w'));
    }

    void grownMenuStaysOnScreen()
    {
        QFETCH(QString, corner);
        QFETCH(int, added);
        QFETCH(QString, text);
        QMenu menu;
        menu.addAction(QStringLiteral("VESK VYX Configuration Tool"));
        // The helper is attached before the menu is shown, so it is already in place when the menu
        // first opens and later grows.
        new MenuOnScreen(&menu);
        const QRect screen = menu.screen()->geometry();
        const QSize size = menu.sizeHint();
        // Puts the menu's far edges on the screen's edges; QRect::right() is left + width - 1,
        // hence the + 1. For a screen right of 1919 and a menu 200 wide, x = 1919 + 1 - 200 =
        // 1720, so the menu spans 1720 to 1919.
        QPoint at = screen.topLeft();
        if (corner.contains(QLatin1String("right")))
            at.setX(screen.right() + 1 - size.width());
        if (corner.contains(QLatin1String("bottom")))
            at.setY(screen.bottom() + 1 - size.height());
        menu.popup(at);
        QTRY_VERIFY_WITH_TIMEOUT(menu.isVisible(), patience::busyMachineMs);
        // Before it grows, the menu stands exactly where it was asked to, so the later checks
        // measure only what the growth changed.
        QCOMPARE(menu.geometry(), QRect(at, size));

        for (int entry = 0; entry < added; ++entry)
            menu.addAction(text);
        // The new size may not be applied at once, so the test waits until the menu has taken its
        // new size hint.
        QTRY_COMPARE_WITH_TIMEOUT(menu.size(), menu.sizeHint(), patience::busyMachineMs);
        // Without real growth, the placement checks below would pass without testing anything.
        QVERIFY(menu.width() > size.width() || menu.height() > size.height());
        QVERIFY2(
            screen.contains(menu.geometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(menu.x()).arg(menu.y()).arg(menu.width()).arg(menu.height())));
        // Against the edges it opened at.
        if (corner.contains(QLatin1String("right")))
            QCOMPARE(menu.geometry().right(), screen.right());
        else
            QCOMPARE(menu.x(), screen.left());
        // A menu opened at the bottom must grow upward, keeping its bottom on the screen's bottom;
        // one opened at the top keeps its top.
        if (corner.contains(QLatin1String("bottom")))
            QCOMPARE(menu.geometry().bottom(), screen.bottom());
        else
            QCOMPARE(menu.y(), screen.top());
    }
};

QTEST_MAIN(TestMenuOnScreen)
#include "tst_menuonscreen.moc"
