#pragma once

#include <QItemDelegate>

// The caption of a player in the discovery table (column 1): 10 pt, never elided, never edited,
// in the model's foreground colour where it gives one (a row claimed twice).
class VYXNameDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
