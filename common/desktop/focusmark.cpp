#include "focusmark.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabBar>

namespace {

// Room between the control's edge and the ring.
constexpr int gap = 1;

} // namespace

FocusMark *FocusMark::install(QWidget *window)
{
    return new FocusMark(window);
}

FocusMark::FocusMark(QWidget *window) : QWidget(window), window(window)
{
    setObjectName(QStringLiteral("focusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    follow(QApplication::focusWidget());
}

void FocusMark::follow(QWidget *now)
{
    if (marked) {
        marked->removeEventFilter(this);
        if (auto *bar = qobject_cast<QTabBar *>(marked.data()))
            disconnect(bar, &QTabBar::currentChanged, this, nullptr);
    }
    // A container that holds the focus only because Qt parked it there (a tab page turned to)
    // has nothing to operate: it is not marked.
    const bool control = now && now != window && now->window() == window && now->parentWidget()
                         && now->focusPolicy() != Qt::NoFocus;
    marked = control ? now : nullptr;
    // Beside the control, so that the mark scrolls and is clipped with it; back with the window
    // while no control has the focus, so it does not go with a control's container.
    setParent(marked ? marked->parentWidget() : window);
    if (!marked) {
        hide();
        return;
    }
    marked->installEventFilter(this);
    if (auto *bar = qobject_cast<QTabBar *>(marked.data()))
        connect(bar, &QTabBar::currentChanged, this, [this] { place(); });
    place();
}

void FocusMark::place()
{
    if (!marked || !marked->isVisible()) {
        hide();
        return;
    }
    QRect around = marked->geometry();
    if (auto *bar = qobject_cast<QTabBar *>(marked.data()); bar && bar->currentIndex() >= 0)
        around = bar->tabRect(bar->currentIndex()).translated(bar->pos()).intersected(around);
    // Where the parent ends, the ring is drawn on the control's own edge rather than cut off.
    const QRect outside = around.adjusted(-gap - width, -gap - width, gap + width, gap + width);
    setGeometry(outside.intersected(parentWidget()->rect()));
    show();
    raise();
    update();
}

bool FocusMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == marked) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: place(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusMark::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    QPainterPath ring;
    ring.addRect(QRectF(rect()));
    ring.addRect(QRectF(rect().adjusted(width, width, -width, -width)));
    painter.fillPath(ring, QColor(colour));
}
