/*
 * Reads six session variables once into DesktopInfo and, through wayland_desktop_param, switches
 * Qt to the X11 plug-in when they show a Wayland session.
 */
#include "desktopinfo.h"

DesktopInfo::DesktopInfo(const QProcessEnvironment &environment)
    : currentDesktop_(environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))),
      sessionType_(environment.value(QStringLiteral("XDG_SESSION_TYPE"))),
      waylandDisplay_(environment.value(QStringLiteral("WAYLAND_DISPLAY"))),
      kdeFullSession_(environment.value(QStringLiteral("KDE_FULL_SESSION"))),
      gnomeDesktopSessionId_(environment.value(QStringLiteral("GNOME_DESKTOP_SESSION_ID"))),
      desktopSession_(environment.value(QStringLiteral("DESKTOP_SESSION")))
{
}

bool DesktopInfo::waylandDetected() const
{
    return sessionType_ == QLatin1String("wayland")
           || waylandDisplay_.contains(QLatin1String("wayland"), Qt::CaseInsensitive);
}

// Sets QT_QPA_PLATFORM only when Wayland is detected; otherwise any existing value stays as it
// was.
void wayland_desktop_param()
{
    const DesktopInfo desktop;
    if (desktop.waylandDetected())
        qputenv("QT_QPA_PLATFORM", "xcb");
}
