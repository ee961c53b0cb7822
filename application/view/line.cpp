#include "line.h"

#include <QPainter>
#include <QPalette>

namespace {

constexpr int kDotWidth = 5;
const QPoint kCaptionOffset(25, -5);

} // namespace

Line::Line(QWidget *parent, bool endDots, bool captionVisible)
    : QWidget(parent), m_endDots(endDots), m_captionVisible(captionVisible)
{
    setPalette(QPalette(Qt::transparent));
    lower();
}

void Line::setpoints(QPoint first, QPoint second)
{
    m_first = first;
    m_second = second;
    repaint();
}

void Line::setStyle(Qt::PenStyle style)
{
    m_style = style;
    repaint();
}

void Line::setColor(QColor color)
{
    m_color = color;
    repaint();
}

void Line::setWidth(int width)
{
    m_width = width;
    repaint();
}

void Line::setText(const QString &text)
{
    m_text = text;
    repaint();
}

void Line::setTextVisibility(bool visible)
{
    m_captionVisible = visible;
    repaint();
}

QString Line::getText() const
{
    return m_text;
}

void Line::paintEvent(QPaintEvent *)
{
    // A pen of width 0 would still draw a one-pixel line: a connector without width draws nothing.
    if (m_width <= 0)
        return;

    QPainter painter(this);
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
