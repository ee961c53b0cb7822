#pragma once

#include <functional>

class QObject;
class QSystemTrayIcon;

// A left click on the tray icon calls show (while context lives), as people expect of a
// tray icon; the right click still opens its menu.
void showOnTrayClick(QSystemTrayIcon *icon, QObject *context, std::function<void()> show);
