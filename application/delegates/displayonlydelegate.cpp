/*
 * Returns no editor for any cell, so the view never starts editing.
 */
#include "displayonlydelegate.h"

QWidget *DisplayOnlyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    Q_UNUSED(parent)
    Q_UNUSED(option)
    Q_UNUSED(index)
    return nullptr;
}
