/*
 * A one-second timer, started at construction, emits trayLost on every tick that finds the window
 * alive, hidden and trayless.
 */
#include "traylosswatch.h"

#include <QSystemTrayIcon>

TrayLossWatch::TrayLossWatch(QWidget *window, QObject *parent) : QObject(parent), window(window)
{
    connect(&timer, &QTimer::timeout, this, &TrayLossWatch::check);
    timer.start(intervalMs);
}

void TrayLossWatch::check()
{
    if (window && window->isHidden() && !QSystemTrayIcon::isSystemTrayAvailable())
        Q_EMIT trayLost();
}
