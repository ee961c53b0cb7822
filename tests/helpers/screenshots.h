#pragma once

#include <QImage>
#include <QString>

class QWidget;

// Pictures of GUI tests (vesk_add_test ... SCREENSHOTS) go to VESK_SCREENSHOT_DIR.
namespace screenshots {

// The folder, created when missing; empty when the test was not started for screenshots.
QString directory();

// Writes `image` as <directory>/<fileName>; false when it could not be written.
bool save(const QImage &image, const QString &fileName);

// Lays out and paints `widget` as it would be shown, then writes it.
bool save(QWidget *widget, const QString &fileName);

// Writes the whole X root window: every program's windows, the tray host and its icons.
bool saveScreen(const QString &fileName);

// The whole screen once `shown`, a window just shown, is on it and drawn there.
bool saveScreenShowing(QWidget *shown, const QString &fileName);

} // namespace screenshots
