#pragma once

#include <QProcessEnvironment>
#include <QString>

// The desktop session the program was started in, as its environment tells it.
// Read once at construction; an unset variable reads as an empty text.
class DesktopInfo
{
public:
    explicit DesktopInfo(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    // A session type of exactly "wayland", or a Wayland display name that
    // contains "wayland" in any letter case.
    bool waylandDetected() const;

    QString currentDesktop() const { return currentDesktop_; }
    QString sessionType() const { return sessionType_; }
    QString waylandDisplay() const { return waylandDisplay_; }
    QString kdeFullSession() const { return kdeFullSession_; }
    QString gnomeDesktopSessionId() const { return gnomeDesktopSessionId_; }
    QString desktopSession() const { return desktopSession_; }

private:
    QString currentDesktop_;
    QString sessionType_;
    QString waylandDisplay_;
    QString kdeFullSession_;
    QString gnomeDesktopSessionId_;
    QString desktopSession_;
};

// Under a Wayland session the programs run on the X11 plug-in (their frameless
// windows place themselves, which Wayland does not allow). Must run before the
// application object exists: Qt reads QT_QPA_PLATFORM then.
void wayland_desktop_param();
