#pragma once

#include <QImage>
#include <QList>
#include <QRect>

namespace cellpixels {

// The columns of `cell` (offsets from its left edge, from `from` to `to`) holding any
// pixel other than the cell's background, taken just inside its top-left corner.
QList<int> drawnColumns(const QImage &image, const QRect &cell, int from, int to);

} // namespace cellpixels
