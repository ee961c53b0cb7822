#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a frameless window with the left mouse button held anywhere on it; the
// other buttons do not move it. The window passes its three mouse events on.
class FramelessDrag
{
public:
    void press(const QMouseEvent *event);
    void move(QWidget *window, const QMouseEvent *event) const;
    void release(const QMouseEvent *event);

private:
    bool isDragging = false;
    QPoint pressOffset; // where the button went down, in window coordinates
};
