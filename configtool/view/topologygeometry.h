#pragma once

#include <QSize>
#include <QtGlobal>

// Where one link of the topology drawing runs: down from the player picture at linkX to
// linkY, then across to the right edge of the display tiles.
struct AnimationCoordinates {
    qint32 linkX = 0;
    qint32 topY = 0; // the bottom of the picture row
    qint32 tileEdgeX = 0;
    qint32 linkY = 0;
};

// The layout of a topology drawing of n players in a view of width x height: a row of
// player columns (caption above picture) along the top and a column of display tiles on
// the left, with gaps of 10, all inside a margin from the view's edges. Sizes follow
// integer division over the area inside the margin; a view too small for its gaps gives
// zero or negative sizes, which the drawing shows as empty labels and tiles.
class TopologyGeometry
{
public:
    static constexpr int gap = 10;
    // Kept free along every edge of the view, so nothing drawn touches it.
    static constexpr int margin = 10;

    TopologyGeometry(int viewWidth, int viewHeight, int players);

    // The smallest view in which every player column and every tile holds a caption of the
    // given size: the picture row a third of a column's width, a tile twice as wide as high.
    static QSize smallestView(int players, const QSize &caption);

    int playerWidth() const { return w; }
    int pictureHeight() const { return t; }
    int tileWidth() const { return dw; }
    int tileHeight() const { return dh; }

    int captionY() const { return margin; }
    int pictureY() const { return margin + t; }
    int tileX() const { return margin; }
    int columnX(int player) const { return margin + gap + dw + player * (w + gap); }
    int tileY(int display) const { return margin + 2 * t + gap + display * (dh + gap); }

    // Player i's solid link to its own display.
    AnimationCoordinates primaryLink(int i) const;
    // The dotted link from the player before i in the ring to display i.
    AnimationCoordinates secondaryLink(int i) const;

private:
    // trunc(float(value / divisor) * factor), rounded and multiplied in single precision.
    static int scaled(int value, double divisor, float factor);

    int n;
    int w;
    int t;
    int dw;
    int dh;
};
