#pragma once

#include <QString>

// Screenshots of GUI tests: PNG files in VESK_SCREENSHOT_DIR (or build/screenshots/<test program>).
namespace screenshot {

QString directory();

// Grabs the whole X root window (everything on the screen, other programs' windows
// and the tray included) into <directory>/<name>; returns the file's path, empty
// when nothing could be written.
QString grabScreen(const QString &name);

} // namespace screenshot
