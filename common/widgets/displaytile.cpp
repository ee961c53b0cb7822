#include "displaytile.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace widgets {

QImage renderDisplayTile(const QString &picture, const QString &text, int width, int height, qreal devicePixelRatio)
{
    if (width <= 0 || height <= 0 || devicePixelRatio <= 0)
        return QImage();

    // Exactly width x height logical pixels, so the caption is centred on the tile even when the
    // outline keeps its own proportions inside it; the painter works in logical pixels.
    QImage image(int(std::ceil(width * devicePixelRatio)), int(std::ceil(height * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRect tile(0, 0, width, height);
    QIcon(picture).paint(&painter, tile, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    painter.setPen(QColor(255, 255, 255));
    painter.setFont(QFont(QStringLiteral("Segoe UI Reg"), 8));
    painter.drawText(tile, Qt::AlignCenter, text);
    return image;
}

void showDisplayTile(QLabel &label, const QString &picture, const QString &text, int width, int height)
{
    label.clear();
    label.setPixmap(QPixmap::fromImage(renderDisplayTile(picture, text, width, height, label.devicePixelRatioF())));
    label.setScaledContents(true);
    label.setAlignment(Qt::AlignCenter);
}

} // namespace widgets
