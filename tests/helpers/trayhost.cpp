#include "trayhost.h"

#include "patience.h"
#include "xdotool.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTest>

TrayHost::~TrayHost()
{
    stop();
}

bool TrayHost::stop()
{
    if (trayer.state() == QProcess::NotRunning)
        return true;
    trayer.terminate();
    return trayer.waitForFinished(patience::busyMachineMs);
}

bool TrayHost::start(QString *error)
{
    trayer.start(
        QStringLiteral("trayer"),
        {"--edge",        "top",   "--align",           "right", "--widthtype",   "pixel", "--width", "160",
         "--heighttype",  "pixel", "--height",          "40",    "--transparent", "false", "--tint",  "0x303030",
         "--SetDockType", "true",  "--SetPartialStrut", "true"});
    if (!trayer.waitForStarted(patience::busyMachineMs)) {
        *error = QStringLiteral("trayer is missing: scripts/install-deps installs it");
        return false;
    }
    if (!QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, patience::busyMachineMs)) {
        *error = QStringLiteral("trayer runs, but no system tray appeared");
        return false;
    }
    // It takes the tray's selection before its panel is up; a person sees the panel before
    // anything is put into it.
    const qint64 pid = trayer.processId();
    if (!QTest::qWaitFor([pid] { return !xdotool::visibleWindows(pid).isEmpty(); }, patience::busyMachineMs)) {
        *error = QStringLiteral("trayer's panel did not show");
        return false;
    }
    return true;
}

qulonglong TrayHost::visibleWindow(qint64 pid, bool small, const QString &name)
{
    for (qulonglong candidate : xdotool::visibleWindows(pid, name)) {
        const QRect frame = xdotool::geometry(candidate);
        if ((frame.width() <= 64 && frame.height() <= 64) == small)
            return candidate;
    }
    return 0;
}

namespace {

// A large window of the process other than `window` and the icon: its menu.
qulonglong menuWindow(qint64 pid, qulonglong window, qulonglong icon)
{
    for (qulonglong candidate : xdotool::visibleWindows(pid)) {
        if (candidate != window && candidate != icon && xdotool::geometry(candidate).height() > 64)
            return candidate;
    }
    return 0;
}

} // namespace

qulonglong TrayHost::openMenu(qint64 pid, qulonglong window)
{
    const qulonglong icon = visibleWindow(pid, true);
    // A menu that is still open holds the pointer: the click would only close it. A person
    // sees it go before clicking again (after an Escape, a busy program takes a moment).
    if (!icon || !QTest::qWaitFor([&] { return menuWindow(pid, window, icon) == 0; }, patience::busyMachineMs))
        return 0;
    // A second press on the icon within the double-click interval is a double click, which
    // opens no menu; twice the interval leaves room for the X server's own timestamps.
    static QElapsedTimer lastClick;
    const qint64 doubleClickMs = 2 * QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (lastClick.isValid() && lastClick.elapsed() < doubleClickMs)
        QTest::qWait(int(doubleClickMs - lastClick.elapsed()));
    // The click's move waits until the pointer moved: never from where it already is.
    xdotool::run({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("700")});
    const bool clicked = xdotool::click(icon, QPoint(8, 8), 3);
    lastClick.start();
    if (!clicked)
        return 0;
    qulonglong menu = 0;
    const bool opened = QTest::qWaitFor([&] { return (menu = menuWindow(pid, window, icon)) != 0; }, 10000);
    return opened ? menu : 0;
}
