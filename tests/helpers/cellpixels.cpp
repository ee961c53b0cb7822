/*
 * Scans a cell's columns for any pixel whose colour differs from the one sampled just inside the
 * cell's top-left corner.
 */
#include "cellpixels.h"

#include <QColor>

namespace cellpixels {

QList<int> drawnColumns(const QImage &image, const QRect &cell, int from, int to)
{
    const QColor background = image.pixelColor(cell.left() + 1, cell.top() + 1);
    QList<int> columns;
    // Offsets are relative to the cell: with left 100, a from of 2 and a to of 5, x runs over 102
    // to 105 and is reported as 2 to 5. Columns past the image's right edge are skipped.
    for (int x = cell.left() + from; x <= cell.left() + to && x < image.width(); ++x) {
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            if (image.pixelColor(x, y) != background) {
                columns << x - cell.left();
                break;
            }
        }
    }
    return columns;
}

} // namespace cellpixels
