#include "topologygeometry.h"

TopologyGeometry::TopologyGeometry(int viewWidth, int viewHeight, int players) : n(players)
{
    const int width = viewWidth - 2 * margin;
    const int height = viewHeight - 2 * margin;
    w = (width - gap * (n + 1)) / (n + 1);
    t = w / 3;
    const int d = (height - 2 * t - gap) / (n + 1);
    dw = 2 * d;
    dh = d;
    if (w < 2 * d) {
        dw = w;
        dh = w / 2;
    }
}

QSize TopologyGeometry::smallestView(int players, const QSize &caption)
{
    // A column's caption stands in the picture row's height, a third of its width; a tile is
    // d high and 2d wide, or as wide as a column and half as high where the column is narrower.
    const int column = qMax(caption.width(), 3 * caption.height());
    const int tile = qMax(caption.height(), (caption.width() + 1) / 2);
    return QSize(2 * margin + (players + 1) * (column + gap),
                 2 * margin + 2 * (column / 3) + gap + (players + 1) * tile);
}

int TopologyGeometry::scaled(int value, double divisor, float factor)
{
    const float ratio = float(double(value) / divisor);
    return int(ratio * factor);
}

AnimationCoordinates TopologyGeometry::primaryLink(int i) const
{
    return {columnX(i) + scaled(w, 935.0, 320.0f), pictureY() + t, tileX() + dw, tileY(i) + scaled(dh, 20.0, 15.0f)};
}

AnimationCoordinates TopologyGeometry::secondaryLink(int i) const
{
    const int before = (i + n - 1) % n;
    return {columnX(before) + scaled(w, 935.0, 720.0f), pictureY() + t, tileX() + dw,
            tileY(i) + int(float(dh / 10) * 5.0f)};
}
