#include "line.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

constexpr int kDotWidth = 5;
const QPoint kCaptionOffset(25, -5);
// Room for antialiased glyph edges and the pen's joins beyond the computed extents.
constexpr int kSlack = 2;

} // namespace

Line::Line(QWidget *parent, bool endDots, bool captionVisible)
    : QWidget(parent), m_endDots(endDots), m_captionVisible(captionVisible)
{
    setPalette(QPalette(Qt::transparent));
    lower();
}

template <typename T>
bool Line::changes(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

void Line::setpoints(QPoint first, QPoint second)
{
    const bool moved = first != m_first || second != m_second;
    m_first = first;
    m_second = second;
    if (moved)
        reshape();
}

void Line::setStyle(Qt::PenStyle style)
{
    if (changes(m_style, style))
        update();
}

void Line::setColor(QColor color)
{
    if (changes(m_color, color))
        update();
}

void Line::setWidth(int width)
{
    if (changes(m_width, width))
        reshape();
}

void Line::setText(const QString &text)
{
    if (changes(m_text, text))
        reshape();
}

void Line::setTextVisibility(bool visible)
{
    if (changes(m_captionVisible, visible))
        reshape();
}

QString Line::getText() const
{
    return m_text;
}

QRect Line::drawnArea() const
{
    const int reach = std::max(m_width, m_endDots ? kDotWidth : 0) / 2 + kSlack;
    QRect area = QRect(m_first, m_second).normalized().adjusted(-reach, -reach, reach, reach);
    if (m_captionVisible && !m_text.isEmpty()) {
        const QFontMetrics metrics(font());
        const QRect advance(0, -metrics.ascent(), metrics.horizontalAdvance(m_text), metrics.height());
        const QRect caption = metrics.boundingRect(m_text).united(advance).adjusted(-kSlack, -kSlack, kSlack, kSlack);
        area |= caption.translated(m_second + kCaptionOffset);
    }
    return area;
}

void Line::keepToDrawing(QPoint origin)
{
    m_frameOrigin = origin;
    reshape();
}

void Line::reshape()
{
    const QRect area = m_frameOrigin ? drawnArea().translated(*m_frameOrigin) : geometry();
    if (area == geometry())
        update();
    else
        setGeometry(area); // repaints the old and the new area
}

void Line::changeEvent(QEvent *event)
{
    // The caption's extent follows the font, which a style sheet may set late.
    if (event->type() == QEvent::FontChange)
        reshape();
    QWidget::changeEvent(event);
}

void Line::paintEvent(QPaintEvent *)
{
    // A pen of width 0 would still draw a one-pixel line: a connector without width draws nothing.
    if (m_width <= 0)
        return;

    QPainter painter(this);
    if (m_frameOrigin)
        painter.translate(*m_frameOrigin - pos());
    QPen pen(QBrush(Qt::black), 3.0, Qt::DotLine, Qt::FlatCap, Qt::BevelJoin);
    pen.setWidth(m_width);
    pen.setColor(m_color);
    pen.setStyle(m_style);
    painter.setPen(pen);

    // The corner sits below (or above) the first point, level with the second; a segment of no
    // length is left out so that level or plumb points give one straight run.
    const QPoint corner(m_first.x(), m_second.y());
    if (corner != m_first)
        painter.drawLine(m_first, corner);
    if (corner != m_second)
        painter.drawLine(corner, m_second);

    QColor dotColor = m_color;
    if (m_captionVisible) {
        pen.setColor(Qt::white);
        painter.setPen(pen);
        painter.drawText(m_second + kCaptionOffset, m_text);
        dotColor = Qt::white;
    }

    if (m_endDots) {
        // Dots are round whatever the line's dash pattern.
        QPen dotPen(dotColor, kDotWidth, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
        painter.setPen(dotPen);
        for (const QPoint &end : {m_first, m_second})
            painter.drawEllipse(QRect(end - QPoint(1, 1), end));
    }
}
