/*
 * Works out the pixel layout of the failover page from the page size and the number of pairings.
 * One of the two factories fills the sizes for each drawing, and fitTileLeftOf may shrink the tile
 * afterwards. The point methods then place columns, tiles and connector ends from those stored
 * sizes. Each size is derived from the ones before it, so the order of the assignments matters.
 */
#include "failovergeometry.h"

#include <algorithm>

namespace failoverpage {

namespace {

int atLeastZero(int value)
{
    return std::max(value, 0);
}

} // namespace

FailoverGeometry FailoverGeometry::forRing(QSize page, int pairings, bool withLedLegend)
{
    FailoverGeometry g;
    // With no pairings every size stays 0.
    if (pairings <= 0)
        return g;
    const int width = page.width() - gap;
    const int height = page.height() - gap;
    // With the LED legend, two extra columns go to the legends instead of one. For example, a
    // 1000-pixel page with 2 pairings gives width 990 and (990 - 30) / 4 = 240; without the legend
    // it gives (990 - 20) / 3 = 323.
    g.columnWidth = atLeastZero(withLedLegend ? (width - (pairings + 1) * gap) / (pairings + 2)
                                              : (width - pairings * gap) / (pairings + 1));
    g.pictureHeight = g.columnWidth / 3;
    // The quotient is kept in single precision before the product: near whole numbers this
    // truncates one pixel lower than double precision would.
    g.displayOffset = static_cast<int>(static_cast<float>(g.columnWidth / 935.0) * 80.0);
    // The height left after the gaps, the offset and the two picture rows is split evenly among
    // the pairings. For example, a 700-pixel page with columnWidth 240, offset 20 and
    // pictureHeight 80 gives (690 - 20 - 20 - 160) / 2 = 245.
    g.rowHeight = atLeastZero((height - pairings * gap - g.displayOffset - 2 * g.pictureHeight) / pairings);
    g.displayWidth = 2 * g.rowHeight;
    return g;
}

FailoverGeometry FailoverGeometry::forSinglePlayer(QSize page, bool withLedLegend)
{
    FailoverGeometry g;
    const int width = page.width() - gap;
    g.columnWidth = atLeastZero(withLedLegend ? (width - 3 * gap) / 4 : (width - 2 * gap) / 3);
    g.pictureHeight = g.columnWidth / 3;
    // Two rows share the height below the legend, and a row is never shorter than a picture.
    // displayOffset stays 0 here because the caller places the tile itself.
    g.rowHeight = std::max((page.height() - 3 * gap - g.legendHeight()) / 2, g.pictureHeight);
    g.displayWidth = 2 * g.rowHeight;
    return g;
}

void FailoverGeometry::fitTileLeftOf(int playerX)
{
    // The room is halved because a tile is twice as wide as it is high. For example, playerX 250
    // gives 120, so a rowHeight of 200 drops to 120 and displayWidth to 240.
    const int room = std::max((playerX - gap) / 2, 0);
    if (rowHeight > room) {
        rowHeight = room;
        displayWidth = 2 * rowHeight;
    }
}

int FailoverGeometry::legendHeight() const
{
    // The legend is three pictures high but never more than 180 pixels.
    return std::min(3 * pictureHeight, 180);
}

int FailoverGeometry::firstPlayerX(int linkLegendWidth, int ledLegendWidth, bool withLedLegend)
{
    // For example, two legends 240 wide each put the first player at 240 + 240 + 30 = 510.
    return withLedLegend ? linkLegendWidth + ledLegendWidth + 3 * gap : linkLegendWidth + 2 * gap;
}

QPoint FailoverGeometry::playerOrigin(int index, int firstX) const
{
    return QPoint(firstX + index * (columnWidth + gap), 0);
}

QPoint FailoverGeometry::tileOrigin(int index) const
{
    // Tiles stack below the two picture rows, with one gap before each tile. For example,
    // pictureHeight 80, rowHeight 100 and index 1 give 10 + 160 + 20 + 100 = 290.
    return QPoint(displayOffset, gap + 2 * pictureHeight + (index + 1) * gap + index * rowHeight);
}

QPoint FailoverGeometry::primaryStart(QPoint player) const
{
    return QPoint(player.x() + static_cast<int>(columnWidth / 935.0 * 320.0), 2 * pictureHeight);
}

QPoint FailoverGeometry::standbyStart(QPoint player) const
{
    return QPoint(player.x() + static_cast<int>(columnWidth / 935.0 * 720.0), 2 * pictureHeight);
}

QPoint FailoverGeometry::primaryEnd(QPoint tile) const
{
    // This uses double precision, so rowHeight 30 gives 22.
    return QPoint(tile.x() + displayWidth, tile.y() + static_cast<int>(rowHeight / 20.0 * 15.0));
}

// For example, rowHeight 30 gives 5 here, where double precision would give 7.
QPoint FailoverGeometry::standbyEnd(QPoint tile) const
{
    // Integer division first: the quarter mark moves in steps of whole twentieths.
    return QPoint(tile.x() + displayWidth, tile.y() + static_cast<int>((rowHeight / 20) * 5.0));
}

} // namespace failoverpage
