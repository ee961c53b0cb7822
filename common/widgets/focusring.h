#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

class QPainter;

namespace widgets {

// The mark around what has the keyboard focus: a white band between two dark lines, so it
// shows on dark pages and light boxes alike and stands apart from a white widget's own edge,
// whatever a style sheet draws for the widget. Table delegates paint it in their cells; as a
// widget it is laid over its parent, frames its own rectangle and takes no input.
class FocusRing : public QWidget
{
    Q_OBJECT

public:
    // How far the ring reaches out around what it marks.
    static constexpr int width = 4;
    static constexpr QRgb band = 0xFFFFFF;
    static constexpr QRgb edge = 0x000000;

    explicit FocusRing(QWidget *parent);

    // Paints the ring just outside `marked`, in the painter's coordinates.
    static void paint(QPainter &painter, const QRect &marked);
    // Paints the ring along the inside of `area`: a cell's own edge.
    static void paintInside(QPainter &painter, const QRect &area);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace widgets
