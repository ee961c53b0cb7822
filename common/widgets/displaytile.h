#pragma once

#include <QImage>
#include <QString>

class QLabel;

namespace widgets {

// The picture of one display tile of a failover drawing: the screen outline `picture` (an SVG
// resource) fitted into width x height, with `text` centred on it in white, 8 pt. A tile without
// area is an empty image, so nothing is ever painted on a null image.
QImage renderDisplayTile(const QString &picture, const QString &text, int width, int height);

// Puts that tile into `label`, scaled to the label and centred (a tile without area leaves it empty).
void showDisplayTile(QLabel &label, const QString &picture, const QString &text, int width, int height);

} // namespace widgets
