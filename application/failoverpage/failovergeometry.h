#pragma once

#include <QPoint>
#include <QSize>

namespace failoverpage {

// Sizes of the failover page's drawing: one column per player along the top, one display tile
// per pairing down the left. Every size is clamped at 0, so a page smaller than the gaps gives
// empty widgets rather than negative ones. The truncation order of each value is part of the
// picture (integer division where the drawing always used it, float where it did not).
struct FailoverGeometry {
    static constexpr int gap = 10;

    int columnWidth = 0;
    int pictureHeight = 0;
    int rowHeight = 0;
    int displayWidth = 0;
    int displayOffset = 0;

    // The ring of `pairings` players; with the LED legend one more column goes to the legends.
    static FailoverGeometry forRing(QSize page, int pairings, bool withLedLegend);
    // This player alone, when there is no pairing.
    static FailoverGeometry forSinglePlayer(QSize page, bool withLedLegend);

    // This player's tile stands left of its column: on a tall page it is made no wider than the
    // room there, so that it is not cut off at the page's left edge.
    void fitTileLeftOf(int playerX);

    // Height of both legend tables.
    int legendHeight() const;
    // Left edge of the first player column, right of the legends.
    static int firstPlayerX(int linkLegendWidth, int ledLegendWidth, bool withLedLegend);

    // Top-left corners of player i's column and of pairing i's tile in the ring.
    QPoint playerOrigin(int index, int firstX) const;
    QPoint tileOrigin(int index) const;

    // Connector ends: a player's connectors leave from below its picture; the primary one ends
    // three quarters down its own tile, the standby one a quarter down the tile it would take over.
    QPoint primaryStart(QPoint player) const;
    QPoint standbyStart(QPoint player) const;
    QPoint primaryEnd(QPoint tile) const;
    QPoint standbyEnd(QPoint tile) const;
};

} // namespace failoverpage
