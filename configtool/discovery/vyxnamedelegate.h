#pragma once

#include <QItemDelegate>

// The caption of a player in the discovery table (column 1): 10 pt, never elided, never edited,
// in the model's foreground colour where it gives one (a row claimed twice), with the host name
// isolated in its own direction. Space on it toggles the row's box, as on the box itself; the
// current cell of a table with the focus is framed by a focus ring.
class VYXNameDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
