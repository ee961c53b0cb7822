/*
 * Paints the refresh cell over the standard background. The model value is read as an integer, so
 * non-numeric data shows 0, and drawn bold, white and centred, with the current cell ringed.
 */
#include "refreshvaluedelegate.h"

#include "delegatepainting.h"

void RefreshValueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int seconds = index.data().toInt();
    drawBackground(painter, option, index);
    QStyleOptionViewItem text = delegatepainting::withWhiteText(option);
    text.displayAlignment = Qt::AlignCenter;
    text.font.setWeight(QFont::Bold);
    drawDisplay(painter, text, option.rect, QString::number(seconds));
    delegatepainting::drawCurrentCellMark(painter, option);
}
