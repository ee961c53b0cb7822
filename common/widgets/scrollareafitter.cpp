#include "scrollareafitter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QWidget>

namespace widgets {

ScrollAreaFitter::ScrollAreaFitter(QScrollArea *area) : QObject(area), area(area)
{
    area->setWidgetResizable(true);
    // A layout asks its own widget to lay it out again; the request reaches the page only
    // while every layout between them is done, so each is watched.
    if (QWidget *page = area->widget()) {
        page->installEventFilter(this);
        for (QWidget *inside : page->findChildren<QWidget *>()) {
            if (inside->layout())
                inside->installEventFilter(this);
        }
    }
}

bool ScrollAreaFitter::eventFilter(QObject *watched, QEvent *event)
{
    // Once the layouts are done with the request.
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType() && !queued) {
        queued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued = false;
                // The layouts inside first, so the page's size is what they make of it now.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                area->setWidgetResizable(true); // fits the page to the area again
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace widgets
