#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Tells when a window put away in the tray can no longer be reached: it is hidden and the
// desktop has no tray (its tray host stopped, as a panel that crashed or restarts does),
// so no icon could bring it back. The platform tells no change of the tray, so the watch
// looks once a second; only while the window is hidden does it ask. GUI thread.
class TrayLossWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int intervalMs = 1000;

    explicit TrayLossWatch(QWidget *window, QObject *parent = nullptr);

Q_SIGNALS:
    // The window is hidden and no tray holds its icon: show it.
    void trayLost();

private:
    void check();

    QPointer<QWidget> window;
    QTimer timer;
};
