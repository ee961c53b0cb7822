/*
 * Asks for a tray at each call, then hides or minimises.
 */
#include "trayhiding.h"

#include <QSystemTrayIcon>
#include <QWidget>

void hideToTray(QWidget *window)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        window->hide();
    else
        window->showMinimized();
}
