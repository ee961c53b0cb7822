/*
 * Finds the screenshot folder, creating it when needed: it is `VESK_SCREENSHOT_DIR`, or else a
 * folder beside the build's bin folder named after the test program. It then saves the primary
 * screen's root window there as PNG.
 */
#include "screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace screenshot {

QString directory()
{
    const QString configured = qEnvironmentVariable("VESK_SCREENSHOT_DIR");
    const QString folder = !configured.isEmpty()
                               ? configured
                               : QStringLiteral(VESK_BIN_DIR "/../screenshots/") + QCoreApplication::applicationName();
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

QString grabScreen(const QString &name)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen, the empty path reports that nothing was written.
    if (!screen)
        return QString();
    const QString path = directory() + QLatin1Char('/') + name;
    return screen->grabWindow(0).save(path, "PNG") ? path : QString();
}

} // namespace screenshot
