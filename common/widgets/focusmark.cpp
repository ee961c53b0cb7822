#include "focusmark.h"

#include "focusring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QTabBar>

namespace widgets {

namespace {

// What of the widget the ring goes around, in the widget's coordinates.
QRect markedArea(QWidget *widget)
{
    if (auto *bar = qobject_cast<QTabBar *>(widget)) {
        if (bar->currentIndex() >= 0)
            return bar->tabRect(bar->currentIndex());
    }
    return widget->rect();
}

// Whether the widget is where a scroll area shows its contents: a ring above it would stay
// in sight over the scroll bars or a header while its control scrolls away.
bool isViewport(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// Whether a newly focused widget gets the mark: a control in a shown window, focused by keys
// or by the program rather than by a mouse button held down.
bool isMarkable(const QWidget *widget)
{
    // A window closing hides first, then takes its widgets down: the focus moving among them
    // then is not followed.
    return widget && widget->parentWidget() && widget->window()->isVisible() && widget->focusPolicy() != Qt::NoFocus
           && QGuiApplication::mouseButtons() == Qt::NoButton;
}

} // namespace

FocusMark::FocusMark(QObject *parent) : QObject(parent)
{
    connect(
        qApp, &QApplication::focusChanged, this,
        [this](QWidget *, QWidget *now) { follow(isMarkable(now) ? now : nullptr); }, Qt::DirectConnection);
    QWidget *now = QApplication::focusWidget();
    follow(isMarkable(now) ? now : nullptr);
}

FocusMark::~FocusMark()
{
    follow(nullptr);
}

void FocusMark::follow(QWidget *widget)
{
    if (target == widget)
        return;
    if (auto *bar = qobject_cast<QTabBar *>(target.data()))
        disconnect(bar, &QTabBar::currentChanged, this, &FocusMark::place);
    target = widget;
    if (auto *bar = qobject_cast<QTabBar *>(widget))
        connect(bar, &QTabBar::currentChanged, this, &FocusMark::place, Qt::DirectConnection);
    place();
}

void FocusMark::unwatch()
{
    for (const QPointer<QWidget> &widget : std::as_const(watched)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    watched.clear();
}

void FocusMark::placeSoon()
{
    if (placeQueued)
        return;
    placeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            placeQueued = false;
            place();
        },
        Qt::QueuedConnection);
}

void FocusMark::place()
{
    // Placing the ring can lay out the widgets it watches again: their moves are handled
    // once this placing is done.
    if (placing) {
        placeSoon();
        return;
    }
    const QScopedValueRollback<bool> guard(placing, true);
    unwatch();
    if (!target) {
        delete drawn;
        return;
    }
    const QRect area = markedArea(target);
    const int w = FocusRing::width;
    QWidget *holder = target->parentWidget();
    QRect around;
    for (;;) {
        around = QRect(target->mapTo(holder, area.topLeft()), area.size()).adjusted(-w, -w, w, w);
        if (holder->rect().contains(around) || holder->isWindow() || isViewport(holder))
            break;
        holder = holder->parentWidget();
    }
    // Where the holder ends, the ring is drawn on the control's own edge rather than cut off.
    around = around.intersected(holder->rect());
    for (QWidget *widget = target; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched << widget;
        if (widget == holder)
            break;
    }
    if (!drawn || drawn->parentWidget() != holder) {
        delete drawn;
        drawn = new FocusRing(holder);
    }
    drawn->setGeometry(around);
    drawn->setVisible(target->isVisible() && !around.isEmpty());
    drawn->raise();
    drawn->update();
}

bool FocusMark::eventFilter(QObject *watchedObject, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (target && watchedObject->isWidgetType())
            placeSoon();
        break;
    default: break;
    }
    return QObject::eventFilter(watchedObject, event);
}

} // namespace widgets
