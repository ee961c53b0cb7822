#include "vyxnamedelegate.h"

void VYXNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawBackground(painter, option, index);
    const QStringList texts = index.data(Qt::DisplayRole).toStringList();
    QStyleOptionViewItem copy = option;
    copy.textElideMode = Qt::ElideNone;
    copy.font.setPointSize(10);
    drawDisplay(painter, copy, option.rect, texts.value(0));
}

QWidget *VYXNameDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;
}
