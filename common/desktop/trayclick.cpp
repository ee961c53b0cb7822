#include "trayclick.h"

#include <QSystemTrayIcon>

// Only a Trigger activation calls show; other activation reasons are ignored, and context's
// destruction ends the connection.
void showOnTrayClick(QSystemTrayIcon *icon, QObject *context, std::function<void()> show)
{
    QObject::connect(icon, &QSystemTrayIcon::activated, context,
                     [show = std::move(show)](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             show();
                     });
}
