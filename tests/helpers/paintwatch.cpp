/*
 * Installs an event filter on one widget that sets a flag on each of its paint events.
 * waitForPaint spins the event loop until the flag is set, then clears it for the next wait.
 */
#include "paintwatch.h"

#include <QEvent>
#include <QTest>
#include <QWidget>

PaintWatch::PaintWatch(QWidget *widget) : widget(widget)
{
    widget->installEventFilter(this);
}

PaintWatch::~PaintWatch()
{
    widget->removeEventFilter(this);
}

bool PaintWatch::waitForPaint(int timeoutMs)
{
    const bool seen = QTest::qWaitFor([this] { return painted; }, timeoutMs);
    painted = false;
    return seen;
}

bool PaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget && event->type() == QEvent::Paint)
        painted = true;
    return QObject::eventFilter(watched, event);
}
