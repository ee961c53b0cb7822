/*
 * Watches only the menu's own resizes. While the menu shows, it moves it so its rectangle lies
 * inside its screen's geometry, and it passes every event on.
 */
#include "menuonscreen.h"

#include <QEvent>
#include <QMenu>
#include <QScreen>

MenuOnScreen::MenuOnScreen(QMenu *menu) : QObject(menu), menu(menu)
{
    menu->installEventFilter(this);
}

bool MenuOnScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == menu && event->type() == QEvent::Resize && menu->isVisible()) {
        const QRect screen = menu->screen()->geometry();
        const QRect shown = menu->geometry();
        // Because screen.right() is the last pixel column, 1 is added: on a screen from 0 to 1919,
        // a menu 300 wide at 1800 goes to 1620.
        if (!screen.contains(shown)) {
            // Right and bottom edges first: a menu larger than the screen keeps its top left.
            const int x = qMax(screen.left(), qMin(shown.left(), screen.right() + 1 - shown.width()));
            const int y = qMax(screen.top(), qMin(shown.top(), screen.bottom() + 1 - shown.height()));
            menu->move(x, y);
        }
    }
    return QObject::eventFilter(watched, event);
}
