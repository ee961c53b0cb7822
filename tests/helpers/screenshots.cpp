/*
 * Saves test pictures only when `VESK_SCREENSHOT_DIR` is set and can be created. Every save goes
 * through `directory()`, so otherwise each save returns false and writes nothing. Widget pictures
 * are painted through `grab`, screen pictures are taken from the primary screen's root window.
 */
#include "screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QLayout>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace screenshots {

QString directory()
{
    const QString folder = qEnvironmentVariable("VESK_SCREENSHOT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    return folder;
}

bool save(const QImage &image, const QString &fileName)
{
    const QString folder = directory();
    return !folder.isEmpty() && !image.isNull() && image.save(QDir(folder).filePath(fileName), "PNG");
}

bool save(QWidget *widget, const QString &fileName)
{
    // Polishing and activating the layout first give the widget its styled size and its children's
    // geometry before `grab` paints it.
    widget->ensurePolished();
    if (widget->layout())
        widget->layout()->activate();
    return save(widget->grab().toImage(), fileName);
}

bool saveScreen(const QString &fileName)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen && save(screen->grabWindow(0).toImage(), fileName);
}

bool saveScreenShowing(QWidget *shown, const QString &fileName)
{
    if (!QTest::qWaitForWindowExposed(shown))
        return false;
    // Drawn and sent to the X server now; the grab below reaches it after the drawing.
    shown->repaint();
    return saveScreen(fileName);
}

} // namespace screenshots
