#pragma once

#include <QObject>

class QMenu;

// Keeps an open menu whole on its screen. A menu that gains an entry, or a longer one,
// while it is open grows from where it stands: a tray menu, opened against the screen's
// corner, then grows past the screen's edge. Made a child of the menu; the menu is moved
// back onto the screen whenever its size changes while it shows.
class MenuOnScreen : public QObject
{
    Q_OBJECT

public:
    explicit MenuOnScreen(QMenu *menu);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *menu;
};
