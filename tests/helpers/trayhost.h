#pragma once

#include <QProcess>
#include <QString>

// A tray host (trayer) docked at the top right of the test's X server, so programs
// started beside it get a system tray. Ended with the object.
class TrayHost
{
public:
    TrayHost() = default;
    ~TrayHost();
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;

    // Starts it and waits until this process sees a system tray; false with the reason.
    bool start(QString *error);
    // Ends it, as a panel that crashes or restarts goes, and waits until it is gone.
    bool stop();

    // The process's visible window of that size class: a tray icon is small (at most 64
    // px), a main window or a menu is not; 0 when there is none.
    static qulonglong visibleWindow(qint64 pid, bool small, const QString &name = QString());
    // Right-clicks the process's tray icon and returns the window of the menu that
    // opened (any other large window of the process than `window`); 0 when none did.
    static qulonglong openMenu(qint64 pid, qulonglong window);

private:
    QProcess trayer;
};
