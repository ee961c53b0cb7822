#include "vyxnamedelegate.h"

#include <QBrush>

void VYXNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawBackground(painter, option, index);
    const QStringList texts = index.data(Qt::DisplayRole).toStringList();
    QStyleOptionViewItem copy = option;
    copy.textElideMode = Qt::ElideNone;
    copy.font.setPointSize(10);
    const QVariant colour = index.data(Qt::ForegroundRole);
    if (colour.canConvert<QBrush>()) {
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText})
            copy.palette.setBrush(role, colour.value<QBrush>());
    }
    drawDisplay(painter, copy, option.rect, texts.value(0));
}

QWidget *VYXNameDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;
}
