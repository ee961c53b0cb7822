/*
 * Paints the focus ring as nested one-pixel rectangles, dark at the outermost and innermost insets
 * and white between, for delegates through paint and paintInside, and for the overlay widget,
 * whose paintEvent frames its own rectangle.
 */
#include "focusring.h"

#include <QPainter>

namespace widgets {

FocusRing::FocusRing(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void FocusRing::paint(QPainter &painter, const QRect &marked)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // A rectangle's outline covers its right and bottom edge plus one pixel.
    const QRect outer = marked.adjusted(-width, -width, width - 1, width - 1);
    // With width 4, insets 0 and 3 take the edge colour and insets 1 and 2 the band, four pixels
    // in all.
    for (int inset = 0; inset < width; ++inset) {
        const bool outline = inset == 0 || inset == width - 1;
        painter.setPen(QPen(QColor(outline ? edge : band), 1));
        painter.drawRect(outer.adjusted(inset, inset, -inset, -inset));
    }
    painter.restore();
}

void FocusRing::paintInside(QPainter &painter, const QRect &area)
{
    // Shrinks by width first: for a 100-wide area from 0, the ring covers columns 0 to 3 and 96 to
    // 99.
    paint(painter, area.adjusted(width, width, -width, -width));
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintInside(painter, rect());
}

} // namespace widgets
