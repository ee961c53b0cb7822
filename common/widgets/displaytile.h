#pragma once

#include <QImage>
#include <QString>

class QLabel;

namespace widgets {

// The picture of one display tile of a failover drawing: the screen outline `picture` (an SVG
// resource) fitted into width x height logical pixels, with `text` centred on it in white, 8 pt,
// painted at devicePixelRatio device pixels per logical one, so it is sharp at any scale. A tile
// without area is an empty image, so nothing is ever painted on a null image.
QImage renderDisplayTile(const QString &picture, const QString &text, int width, int height,
                         qreal devicePixelRatio = 1.0);

// Puts that tile into `label`, painted at the label's device pixels, scaled to the label and
// centred (a tile without area leaves it empty).
void showDisplayTile(QLabel &label, const QString &picture, const QString &text, int width, int height);

} // namespace widgets
