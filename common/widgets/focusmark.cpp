#include "focusmark.h"

#include "focusring.h"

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

} // namespace

FocusMark::FocusMark(QObject *parent) : QObject(parent)
{
    connect(
        qApp, &QApplication::focusChanged, this,
        [this](QWidget *, QWidget *now) {
            follow(now && QGuiApplication::mouseButtons() == Qt::NoButton ? now : nullptr);
        },
        Qt::DirectConnection);
}

FocusMark::~FocusMark()
{
    follow(nullptr);
}

void FocusMark::follow(QWidget *widget)
{
    if (widget && !widget->parentWidget())
        widget = nullptr; // a window's own focus: nothing to frame it in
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
        delete ring;
        return;
    }
    const QRect area = markedArea(target);
    const int w = FocusRing::width;
    // The nearest parent that holds the whole ring, else the window, which clips it.
    QWidget *holder = target->parentWidget();
    QRect around;
    for (;;) {
        around = QRect(target->mapTo(holder, area.topLeft()), area.size()).adjusted(-w, -w, w, w);
        if (holder->rect().contains(around) || holder->isWindow())
            break;
        holder = holder->parentWidget();
    }
    for (QWidget *widget = target; widget && widget != holder; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched << widget;
    }
    if (!ring || ring->parentWidget() != holder) {
        delete ring;
        ring = new FocusRing(holder);
    }
    ring->setGeometry(around);
    ring->setVisible(target->isVisible());
    ring->raise();
    ring->update();
}

bool FocusMark::eventFilter(QObject *watchedObject, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (target && (watchedObject == target.data() || target->isAncestorOf(static_cast<QWidget *>(watchedObject))))
            placeSoon();
        break;
    default: break;
    }
    return QObject::eventFilter(watchedObject, event);
}

} // namespace widgets
