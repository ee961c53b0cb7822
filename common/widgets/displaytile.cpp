#include "displaytile.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace widgets {

QImage renderDisplayTile(const QString &picture, const QString &text, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();

    // Exactly width x height, so the caption is centred on the tile even when the outline keeps
    // its own proportions inside it.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QIcon(picture).paint(&painter, image.rect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    painter.setPen(QColor(255, 255, 255));
    painter.setFont(QFont(QStringLiteral("Segoe UI Reg"), 8));
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

void showDisplayTile(QLabel &label, const QString &picture, const QString &text, int width, int height)
{
    label.clear();
    label.setPixmap(QPixmap::fromImage(renderDisplayTile(picture, text, width, height)));
    label.setScaledContents(true);
    label.setAlignment(Qt::AlignCenter);
}

} // namespace widgets
