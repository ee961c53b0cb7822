// The focus mark of a window: a ring just outside the focused control, drawn on the
// control's own edge where its parent ends, around the current tab of a tab bar; it moves,
// hides and goes with the control, and leaves alone a container Qt parked the focus on.

#include "desktop/focusmark.h"
#include "patience.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Ring width and the room between it and the control.
constexpr int reach = FocusMark::width + 1;

} // namespace

class TestFocusMark : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;
    QPushButton *button = nullptr;
    QLineEdit *atEdge = nullptr;
    QTabBar *tabs = nullptr;
    QWidget *container = nullptr;
    FocusMark *mark = nullptr;

    void focus(QWidget *widget)
    {
        widget->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), widget, patience::busyMachineMs);
    }

private Q_SLOTS:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        button = new QPushButton(QStringLiteral("Execute"), window.get());
        button->setGeometry(40, 40, 120, 30);
        atEdge = new QLineEdit(window.get());
        atEdge->setGeometry(0, 100, 120, 30);
        tabs = new QTabBar(window.get());
        tabs->addTab(QStringLiteral("Application Monitor"));
        tabs->addTab(QStringLiteral("Advanced"));
        tabs->setGeometry(40, 160, 300, 40);
        container = new QWidget(window.get());
        container->setGeometry(40, 220, 100, 60);
        mark = FocusMark::install(window.get());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup() { window.reset(); }

    void ringsTheFocusedControl()
    {
        focus(button);
        QCOMPARE(mark->control(), button);
        QVERIFY(mark->isVisible());
        QCOMPARE(mark->parentWidget(), button->parentWidget());
        QCOMPARE(mark->geometry(), button->geometry().adjusted(-reach, -reach, reach, reach));
        // Clicks pass through to the control under it; the ring is painted above.
        QCOMPARE(window->childAt(button->geometry().center()), button);
        const QImage shown = window->grab(mark->geometry()).toImage();
        QCOMPARE(shown.pixelColor(1, 1), QColor(FocusMark::colour));
        QCOMPARE(shown.pixelColor(shown.width() - 2, shown.height() - 2), QColor(FocusMark::colour));
    }

    void followsMovesAndHides()
    {
        focus(button);
        button->setGeometry(200, 20, 100, 40);
        QCOMPARE(mark->geometry(), QRect(200, 20, 100, 40).adjusted(-reach, -reach, reach, reach));
        button->hide();
        // The focus moves on from a hidden control; the mark goes with it, never stays behind.
        QVERIFY(mark->control() != button);
        QVERIFY(!mark->geometry().intersects(QRect(200, 20, 100, 40)) || !mark->isVisible());
    }

    void drawnOnTheEdgeWhereTheParentEnds()
    {
        focus(atEdge);
        QCOMPARE(mark->geometry().left(), 0);
        QCOMPARE(mark->geometry(), atEdge->geometry().adjusted(0, -reach, reach, reach));
    }

    void ringsTheCurrentTab()
    {
        focus(tabs);
        const QRect first = tabs->tabRect(0).translated(tabs->pos());
        QCOMPARE(mark->geometry(), first.adjusted(-reach, -reach, reach, reach));
        tabs->setCurrentIndex(1);
        const QRect second = tabs->tabRect(1).translated(tabs->pos());
        QCOMPARE(mark->geometry(), second.adjusted(-reach, -reach, reach, reach));
    }

    void leavesParkedFocusAlone()
    {
        // Qt gives a turned-to page the focus when none of its controls takes it.
        focus(button);
        focus(container);
        QCOMPARE(mark->control(), nullptr);
        QVERIFY(!mark->isVisible());
    }

    void goesWhenTheFocusLeavesTheWindow()
    {
        focus(button);
        QWidget other;
        auto *field = new QLineEdit(&other);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        field->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, patience::busyMachineMs);
        QCOMPARE(mark->control(), nullptr);
        QVERIFY(!mark->isVisible());
        QCOMPARE(mark->parentWidget(), window.get());
    }
};

QTEST_MAIN(TestFocusMark)
#include "tst_focusmark.moc"
