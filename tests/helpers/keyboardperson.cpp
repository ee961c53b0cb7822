/*
 * Drives the program through the keyboard alone: keys go through QTest to QGuiApplication's focus
 * window, and the helpers read QApplication's focus widget after each press. tabTo and tabRound
 * build on press, and focusShown inspects a grab of the focused widget's window.
 */
#include "keyboardperson.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace keyboardperson {

bool press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow *window = QGuiApplication::focusWindow();
    if (!window)
        return false;
    QTest::keyClick(window, key, modifiers);
    return true;
}

bool type(const QString &text)
{
    QWindow *window = QGuiApplication::focusWindow();
    if (!window)
        return false;
    for (const QChar character : text)
        QTest::keyClick(window, character.toLatin1());
    return true;
}

QString focusName()
{
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("<none>");
    return focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                           : focused->objectName();
}

bool tabTo(const QWidget *target, QStringList *path, bool backwards, int most)
{
    for (int presses = 0; presses < most; ++presses) {
        // The check comes before each press, so a target that already has the focus returns true
        // without a press and leaves path untouched; the check after the loop covers the last
        // press.
        if (QApplication::focusWidget() == target)
            return true;
        if (!press(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier))
            return false;
        if (path)
            *path << focusName();
    }
    return QApplication::focusWidget() == target;
}

bool focusShown(QString *why)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused) {
        if (why)
            *why = QStringLiteral("nothing has the focus");
        return false;
    }
    QRect area = focused->rect();
    // For a tab bar only the current tab's rectangle counts, because the bar itself can be wider
    // than that tab.
    if (auto *bar = qobject_cast<QTabBar *>(focused))
        area = bar->tabRect(bar->currentIndex());
    QWidget *window = focused->window();
    area.translate(focused->mapTo(window, QPoint(0, 0)));
    const QImage drawn = window->grab().toImage();
    // The grab is in device pixels, so logical points are scaled by the ratio: at ratio 2, the
    // point (10,5) reads the pixel (20,10).
    const qreal ratio = drawn.devicePixelRatio();
    constexpr int out = 2;
    const QList<QPoint> sides{{area.center().x(), area.top() - out},
                              {area.center().x(), area.bottom() + out},
                              {area.left() - out, area.center().y()},
                              {area.right() + out, area.center().y()}};
    QStringList seen;
    int white = 0;
    for (const QPoint &side : sides) {
        // Sides outside the window are skipped. Because the result needs at least three white
        // sides and no other colour, at most one side may be skipped, and a single non-white side
        // fails the check.
        if (!window->rect().contains(side))
            continue;
        const QColor colour = drawn.pixelColor(side * ratio);
        if (colour == QColor(Qt::white))
            ++white;
        else
            seen << QStringLiteral("%1 at %2,%3").arg(colour.name()).arg(side.x()).arg(side.y());
    }
    if (why)
        *why = focusName() + QStringLiteral(": ")
               + (seen.isEmpty() ? QStringLiteral("white") : seen.join(QStringLiteral(", ")));
    return seen.isEmpty() && white >= 3;
}

QStringList tabRound(int most)
{
    const QWidget *start = QApplication::focusWidget();
    QStringList round;
    for (int presses = 0; presses < most; ++presses) {
        if (!press(Qt::Key_Tab))
            break;
        round << focusName();
        // The comparison comes after the press, so the round ends with the starting widget's own
        // name once the focus comes back to it.
        if (QApplication::focusWidget() == start)
            break;
    }
    return round;
}

} // namespace keyboardperson
