/*
 * Paints the server address cell from a string list. Item 1 picks a status icon drawn 25 px in
 * from the left, item 0 is written in white after it, and the current cell gets the focus ring.
 */
#include "servernamedelegate.h"

#include "delegatepainting.h"

#include <QApplication>

namespace {

// Unknown states give an empty path, so no icon is drawn while the address keeps its place.
QString statusIconOf(const QString &state)
{
    if (state == QLatin1String("CONFIRMED"))
        return QStringLiteral(":/resources/vesk-images/statusindicator/trans-green-icon.png");
    if (state == QLatin1String("NOT_CONFIRMED"))
        return QStringLiteral(":/resources/vesk-images/statusindicator/red1.png");
    if (state == QLatin1String("SERVER_NOT_MONITORING"))
        return QStringLiteral(":/resources/vesk-images/statusindicator/grey1.png");
    return QString();
}

} // namespace

void ServerNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawBackground(painter, option, index);
    // value() rather than at(): a list shorter than two items yields empty strings instead of
    // failing.
    const QStringList value = index.data().toStringList();
    const QRect &cell = option.rect;
    delegatepainting::drawLeftPixmap(
        QApplication::style(), painter,
        QRect(QPoint(cell.left() + 25, cell.top()), QPoint(cell.left() + 49, cell.bottom())),
        delegatepainting::scaledPicture(statusIconOf(value.value(1)), 20, 20));
    QStyleOptionViewItem text = delegatepainting::withWhiteText(option);
    text.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The text area is as wide as the cell less 26 px, so it reaches into the next column.
    drawDisplay(painter, text, QRect(cell.left() + 49, cell.top(), cell.width() - 26, cell.height()), value.value(0));
    delegatepainting::drawCurrentCellMark(painter, option);
}
