// The focus mark of a program: a ring just outside the focused control, over the nearest parent
// with room for it, on the control's own edge where that parent ends, around the current tab of
// a tab bar; it moves, resizes, hides and goes with the control, shows on dark and light
// backgrounds, and leaves alone a container Qt parked the focus on and a focus taken with the mouse.

#include "patience.h"
#include "widgets/focusmark.h"
#include "widgets/focusring.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

constexpr int reach = widgets::FocusRing::width;

QRect ringAround(const QRect &area)
{
    return area.adjusted(-reach, -reach, reach, reach);
}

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
    // A box laid out under a label that comes and goes, as a table under its notice.
    QWidget *box = nullptr;
    QLabel *notice = nullptr;
    QLineEdit *inBox = nullptr;
    widgets::FocusMark *mark = nullptr;

    QWidget *control(const QString &name) const { return window->findChild<QWidget *>(name); }

    static void focus(QWidget *widget)
    {
        widget->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), widget, patience::busyMachineMs);
    }

    // Where the ring is, in the coordinates of `widget`'s parent.
    QRect ringIn(const QWidget *widget) const
    {
        const widgets::FocusRing *ring = mark->ring();
        if (!ring || !ring->isVisible())
            return {};
        const QPoint inWindow = ring->parentWidget()->mapTo(widget->window(), ring->pos());
        return QRect(widget->parentWidget()->mapFrom(widget->window(), inWindow), ring->size());
    }

private Q_SLOTS:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 360);
        button = new QPushButton(QStringLiteral("Execute"), window.get());
        button->setObjectName(QStringLiteral("button"));
        button->setGeometry(40, 40, 120, 30);
        atEdge = new QLineEdit(window.get());
        atEdge->setObjectName(QStringLiteral("atEdge"));
        atEdge->setGeometry(0, 100, 120, 30);
        tabs = new QTabBar(window.get());
        tabs->setObjectName(QStringLiteral("tabs"));
        tabs->addTab(QStringLiteral("Application Monitor"));
        tabs->addTab(QStringLiteral("Advanced"));
        tabs->setGeometry(40, 160, 300, 40);
        container = new QWidget(window.get());
        container->setGeometry(40, 220, 100, 60);
        box = new QWidget(window.get());
        box->setGeometry(200, 220, 180, 130);
        auto *layout = new QVBoxLayout(box);
        // The box has no room for the ring: it lies over the window, and the box moving moves it.
        layout->setContentsMargins(0, 0, 0, 0);
        notice = new QLabel(QStringLiteral("No VYX found"), box);
        notice->hide();
        inBox = new QLineEdit(box);
        inBox->setObjectName(QStringLiteral("inBox"));
        inBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(notice);
        layout->addWidget(inBox);
        mark = new widgets::FocusMark(window.get());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup() { window.reset(); }

    void ringsTheFocusedControl_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("ring"); // in the control's parent
        QTest::newRow("button") << "button" << ringAround(QRect(40, 40, 120, 30));
        // The window ends at the field's left edge: the ring is drawn on the field there.
        QTest::newRow("at the window's edge") << "atEdge" << QRect(0, 100, 120, 30).adjusted(0, -reach, reach, reach);
    }

    void ringsTheFocusedControl()
    {
        QFETCH(QString, name);
        QFETCH(QRect, ring);
        QWidget *widget = control(name);
        focus(widget);
        QCOMPARE(mark->marked(), widget);
        QTRY_COMPARE_WITH_TIMEOUT(ringIn(widget), ring, patience::busyMachineMs);
        // Clicks pass through to the control under it; the ring is painted above.
        QCOMPARE(window->childAt(widget->geometry().center()), widget);
    }

    void ringShowsOnDarkAndLight_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::newRow("dark page") << QColor(0x18, 0x18, 0x18);
        QTest::newRow("light box") << QColor(0xF0, 0xF0, 0xF0);
        QTest::newRow("white box") << QColor(Qt::white);
    }

    // Its band is white and its edges dark, so some of it stands out from any background.
    void ringShowsOnDarkAndLight()
    {
        QFETCH(QColor, background);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, background);
        window->setPalette(palette);
        focus(button);
        QTRY_COMPARE_WITH_TIMEOUT(ringIn(button), ringAround(button->geometry()), patience::busyMachineMs);
        const QImage shown = window->grab().toImage();
        const QRect area = button->geometry();
        // Left of the button and above it, at each distance the ring reaches out.
        for (int out = 1; out <= reach; ++out) {
            const bool edge = out == 1 || out == reach;
            const QColor expected(edge ? widgets::FocusRing::edge : widgets::FocusRing::band);
            QCOMPARE(shown.pixelColor(area.left() - out, area.center().y()), expected);
            QCOMPARE(shown.pixelColor(area.center().x(), area.top() - out), expected);
        }
        QCOMPARE(shown.pixelColor(area.left() - reach - 1, area.center().y()), background);
    }

    void followsMovesAndResizes()
    {
        focus(button);
        button->setGeometry(200, 20, 100, 40);
        QTRY_COMPARE_WITH_TIMEOUT(ringIn(button), ringAround(QRect(200, 20, 100, 40)), patience::busyMachineMs);
        button->resize(60, 24);
        QTRY_COMPARE_WITH_TIMEOUT(ringIn(button), ringAround(QRect(200, 20, 60, 24)), patience::busyMachineMs);
    }

    // A label showing above the control in its layout makes it smaller and moves it; hidden
    // again, the control grows back: the ring never encloses the label.
    void followsItsLayout()
    {
        focus(inBox);
        const QRect alone = inBox->geometry();
        QTRY_COMPARE_WITH_TIMEOUT(ringIn(inBox), ringAround(alone), patience::busyMachineMs);
        notice->show();
        QTRY_VERIFY_WITH_TIMEOUT(inBox->geometry() != alone, patience::busyMachineMs);
        QVERIFY(inBox->height() < alone.height());
        QTRY_COMPARE_WITH_TIMEOUT(ringIn(inBox), ringAround(inBox->geometry()), patience::busyMachineMs);
        notice->hide();
        QTRY_COMPARE_WITH_TIMEOUT(inBox->geometry(), alone, patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(ringIn(inBox), ringAround(alone), patience::busyMachineMs);
        // Its parent moving moves it too.
        box->move(190, 200);
        QTRY_COMPARE_WITH_TIMEOUT(ringIn(inBox), ringAround(inBox->geometry()), patience::busyMachineMs);
        QCOMPARE(mark->ring()->mapTo(window.get(), QPoint(reach, reach)), inBox->mapTo(window.get(), QPoint(0, 0)));
    }

    void hidesWithTheControl()
    {
        focus(button);
        QTRY_VERIFY_WITH_TIMEOUT(mark->ring() && mark->ring()->isVisible(), patience::busyMachineMs);
        button->hide();
        // The focus moves on from a hidden control; the mark goes with it, never stays behind.
        QVERIFY(mark->marked() != button);
        QTRY_VERIFY_WITH_TIMEOUT(!ringIn(button).intersects(button->geometry()), patience::busyMachineMs);
    }

    void ringsTheCurrentTab()
    {
        focus(tabs);
        QTRY_COMPARE_WITH_TIMEOUT(ringIn(tabs), ringAround(tabs->tabRect(0).translated(tabs->pos())),
                                  patience::busyMachineMs);
        tabs->setCurrentIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(ringIn(tabs), ringAround(tabs->tabRect(1).translated(tabs->pos())),
                                  patience::busyMachineMs);
    }

    // In a scroll area the ring stays inside the viewport and scrolls with its control.
    void staysInTheScrolledView()
    {
        auto *area = new QScrollArea(window.get());
        area->setGeometry(10, 10, 150, 80);
        auto *contents = new QWidget;
        contents->resize(130, 400);
        // At the contents' edge, which is the viewport's: no parent has room for the whole ring.
        auto *deep = new QLineEdit(contents);
        deep->setGeometry(0, 100, 100, 30);
        area->setWidget(contents);
        area->show();
        focus(deep);
        const QWidget *viewport = area->viewport();
        const auto inView = [deep, viewport] {
            return ringAround(QRect(deep->mapTo(viewport, QPoint(0, 0)), deep->size())).intersected(viewport->rect());
        };
        area->verticalScrollBar()->setValue(80);
        QTRY_COMPARE_WITH_TIMEOUT(mark->ring()->parentWidget(), viewport, patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(mark->ring()->geometry(), inView(), patience::busyMachineMs);
        QCOMPARE(mark->ring()->geometry().left(), 0);
        area->verticalScrollBar()->setValue(70);
        QTRY_COMPARE_WITH_TIMEOUT(mark->ring()->geometry(), inView(), patience::busyMachineMs);
        // Scrolled out of sight, no ring is left at the viewport's edge.
        area->verticalScrollBar()->setValue(300);
        QTRY_VERIFY_WITH_TIMEOUT(!mark->ring()->isVisible(), patience::busyMachineMs);
    }

    void leavesParkedFocusAlone()
    {
        // Qt gives a turned-to page the focus when none of its controls takes it.
        focus(button);
        focus(container);
        QCOMPARE(mark->marked(), nullptr);
        QCOMPARE(mark->ring(), nullptr);
    }

    void leavesAFocusTakenWithTheMouseAlone()
    {
        focus(button);
        QTest::mousePress(atEdge, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), atEdge, patience::busyMachineMs);
        QTest::mouseRelease(atEdge, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(mark->marked(), nullptr);
        QCOMPARE(mark->ring(), nullptr);
        // The next key press moves the focus and shows it again.
        focus(button);
        QCOMPARE(mark->marked(), button);
    }

    void goesToAnotherWindow()
    {
        focus(button);
        QWidget other;
        auto *field = new QLineEdit(&other);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        field->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, patience::busyMachineMs);
        QCOMPARE(mark->marked(), field);
        QCOMPARE(mark->ring()->window(), &other);
        QVERIFY(window->findChildren<widgets::FocusRing *>().isEmpty());
    }

    // A window taken down while one of its controls has the focus takes its ring with it;
    // the mark goes on in the windows left.
    void goesWithItsWindow()
    {
        auto *other = new QWidget;
        auto *field = new QLineEdit(other);
        auto *next = new QLineEdit(other);
        next->move(0, 40);
        other->show();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other));
        focus(field);
        QPointer<widgets::FocusRing> ring = mark->ring();
        QVERIFY(ring);
        delete other;
        QVERIFY(ring.isNull());
        QVERIFY(mark->marked() == nullptr || mark->marked()->window() == window.get());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        focus(button);
        QTRY_COMPARE_WITH_TIMEOUT(ringIn(button), ringAround(button->geometry()), patience::busyMachineMs);
    }
};

QTEST_MAIN(TestFocusMark)
#include "tst_focusmark.moc"
