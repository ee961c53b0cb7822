#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

// How a desktop program's window fits a screen's available geometry: at least 70 %
// of its width and the given share of its height (truncated, so an available height
// of 720 gives 503 at 70 %), at most all of it, and centred in it.
class WindowSizing
{
public:
    explicit WindowSizing(const QRect &availableGeometry, double minimumHeightShare = 0.7);

    QSize minimumSize() const;
    QSize maximumSize() const { return available_.size(); }
    // Odd differences are halved toward zero.
    QPoint centredPosition(const QSize &windowSize) const;

    // Sets the window's minimum and maximum size.
    void limit(QWidget *window) const;
    // Sets the limits, moves the window to the geometry's corner, lets show decide
    // whether it is shown, then centres it with the size the show left it.
    void place(QWidget *window, const std::function<void()> &show) const;

    // One log line per screen, in list order: the prefix, then its name, index and
    // the 70 % height and width.
    static void logScreens(const char *prefix);

private:
    QRect available_;
    double minimumHeightShare_;
};
