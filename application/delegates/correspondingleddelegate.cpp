/*
 * Paints the network-port cell: background, then the port text centred in white, then the focus
 * ring on the current cell. When the text equals WIFIPORT, the text is squeezed into a fixed 90 px
 * band and a 30 x 20 Wi-Fi picture is drawn just right of it.
 */
#include "correspondingleddelegate.h"

#include "delegatepainting.h"
#include "protocol/ledrecords.h"

#include <QApplication>

void CorrespondingLedDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    drawBackground(painter, option, index);
    const QString port = index.data().toString();
    const QRect &cell = option.rect;
    QRect textArea = cell;
    if (port == QLatin1String(WIFIPORT)) {
        // For a cell whose left edge is 10, the text spans x 105 to 195 and the icon x 195 to 225;
        // other ports use the whole cell.
        textArea = QRect(QPoint(cell.left() + 95, cell.top()), QPoint(cell.left() + 185, cell.bottom()));
        // Drawn whole, even past the edge of a narrow cell.
        delegatepainting::drawLeftPixmap(
            QApplication::style(), painter, QRect(cell.left() + 185, cell.top(), 30, cell.height()),
            delegatepainting::scaledPicture(QStringLiteral(":/resources/vesk-images/wifi-icon.png"), 30, 20));
    }
    QStyleOptionViewItem text = delegatepainting::withWhiteText(option);
    text.displayAlignment = Qt::AlignCenter;
    drawDisplay(painter, text, textArea, port);
    delegatepainting::drawCurrentCellMark(painter, option);
}
