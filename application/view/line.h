#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

// One connector of the failover drawing: an L-shaped line from the first point straight down
// (or up) to the second point's height, then across to it, with an optional caption beside the
// second point and optional round dots at both ends. The widget itself is transparent.
class Line : public QWidget
{
    Q_OBJECT

public:
    Line(QWidget *parent, bool endDots, bool captionVisible);

    // Each setter repaints at once.
    void setpoints(QPoint first, QPoint second);
    void setStyle(Qt::PenStyle style);
    void setColor(QColor color);
    void setWidth(int width);
    void setText(const QString &text);
    void setTextVisibility(bool visible);
    QString getText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint m_first{50, 50};
    QPoint m_second{100, 200};
    Qt::PenStyle m_style = Qt::DashLine;
    QColor m_color{255, 255, 0};
    int m_width = 2;
    QString m_text;
    bool m_endDots;
    bool m_captionVisible;
};
