/*
 * Moves a frameless window while the left button is held: press records where it went down, move
 * shifts the window, and release stops the drag.
 */
#include "framelessdrag.h"

#include <QMouseEvent>
#include <QWidget>

void FramelessDrag::press(const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    isDragging = true;
    pressOffset = event->position().toPoint();
}

void FramelessDrag::move(QWidget *window, const QMouseEvent *event) const
{
    // The window moves by the pointer's offset from the press point: a press at (10,5) and then a
    // move to (14,8) shift it by (4,3).
    if ((event->buttons() & Qt::LeftButton) && isDragging)
        window->move(window->pos() + event->position().toPoint() - pressOffset);
}

void FramelessDrag::release(const QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        isDragging = false;
}
