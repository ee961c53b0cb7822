#pragma once

#include "patience.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// Drives an X server as a user would, with xdotool: what only a real server shows
// (tray menus, message boxes of other processes, input focus).
namespace xdotool {

// Runs xdotool with the arguments; its standard output, trimmed. *ok tells whether it exited with 0.
QString run(const QStringList &arguments, bool *ok = nullptr);

// The visible windows of a process (by _NET_WM_PID), optionally only those of exactly that name.
QList<qulonglong> visibleWindows(qint64 pid, const QString &name = QString());
// Waits until the process shows a window (of that name); 0 on time-out.
qulonglong waitForWindow(qint64 pid, const QString &name = QString(), int timeoutMs = patience::busyMachineMs);
QRect geometry(qulonglong window);

// Gives the window the input focus, then types the keys (e.g. "Return").
bool focusAndKey(qulonglong window, const QString &keys);
// Clicks the button (1 left, 3 right) at a point inside the window.
bool click(qulonglong window, const QPoint &at, int button);
// Types keys into whatever has the focus (an open menu grabs the keyboard).
bool key(const QStringList &keys);

} // namespace xdotool
