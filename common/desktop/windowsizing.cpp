/*
 * Derives a window's minimum and maximum size and its centred position from one available
 * geometry, applies them to a widget, and logs each screen's minimum size.
 */
#include "windowsizing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

WindowSizing::WindowSizing(const QRect &availableGeometry, double minimumHeightShare)
    : available_(availableGeometry), minimumHeightShare_(minimumHeightShare)
{
}

QSize WindowSizing::minimumSize() const
{
    // int() truncates: a 1366 by 768 area at a 0.7 share gives 956 by 537.
    return QSize(int(available_.width() * 0.7), int(available_.height() * minimumHeightShare_));
}

QPoint WindowSizing::centredPosition(const QSize &windowSize) const
{
    // An area at x 0 and 1920 wide, with a window 1001 wide, gives (1920 - 1001) / 2 = 459.
    return QPoint(available_.x() + (available_.width() - windowSize.width()) / 2,
                  available_.y() + (available_.height() - windowSize.height()) / 2);
}

void WindowSizing::limit(QWidget *window) const
{
    window->setMinimumSize(minimumSize());
    window->setMaximumSize(maximumSize());
}

void WindowSizing::place(QWidget *window, const std::function<void()> &show) const
{
    limit(window);
    window->move(available_.topLeft());
    // The show may change the window's size, so centring uses the geometry read after it.
    show();
    window->move(centredPosition(window->geometry().size()));
}

void WindowSizing::logScreens(const char *prefix)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int index = 0; index < screens.size(); ++index) {
        // The name seventyPercent holds only at the default share, which is the one used here.
        const QSize seventyPercent = WindowSizing(screens.at(index)->availableGeometry()).minimumSize();
        qInfo("%s Screen Name :: [%s],Screen Index:: [%d],Height :: [%d],Width :: [%d]", prefix,
              screens.at(index)->name().toUtf8().constData(), index, seventyPercent.height(), seventyPercent.width());
    }
}
