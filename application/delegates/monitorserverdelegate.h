#pragma once

#include <QItemDelegate>

// The server table's monitoring check box; a release of any mouse button in the cell toggles it,
// a double click toggles it twice, and Space toggles it once.
class MonitorServerDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
