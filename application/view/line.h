#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>

// One connector of the failover drawing: an L-shaped line from the first point straight down
// (or up) to the second point's height, then across to it, with an optional caption beside the
// second point and optional round dots at both ends. The points are in the widget's coordinates
// unless it keeps to its drawing (keepToDrawing). The widget itself is transparent.
class Line : public QWidget
{
    Q_OBJECT

public:
    Line(QWidget *parent, bool endDots, bool captionVisible);

    // Each setter schedules one coalesced paint, and only when the look changes.
    void setpoints(QPoint first, QPoint second);
    void setStyle(Qt::PenStyle style);
    void setColor(QColor color);
    void setWidth(int width);
    void setText(const QString &text);
    void setTextVisibility(bool visible);
    QString getText() const;

    // From now on the points are in the coordinates of a frame whose top-left corner is `origin`
    // in the parent, and the widget covers only what it draws there: a change repaints that
    // area alone, not the whole frame.
    void keepToDrawing(QPoint origin);
    // What the connector draws, in the points' coordinates.
    QRect drawnArea() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Sets `field` and tells whether that changed it.
    template <typename T>
    static bool changes(T &field, const T &value);
    // After a change of the drawing's extent: moves a widget that keeps to its drawing, and
    // schedules the paint.
    void reshape();

    QPoint m_first{50, 50};
    QPoint m_second{100, 200};
    Qt::PenStyle m_style = Qt::DashLine;
    QColor m_color{255, 255, 0};
    int m_width = 2;
    QString m_text;
    bool m_endDots;
    bool m_captionVisible;
    // Where the points' frame sits in the parent, while the widget keeps to its drawing.
    std::optional<QPoint> m_frameOrigin;
};
