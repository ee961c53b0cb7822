#pragma once

#include <QItemDelegate>

// The tick box of a player in the discovery table (column 0). The box sits inside its
// own cell, with a margin before the caption column, so a click anywhere on it lands
// in column 0.
// A release of any button on the cell, or Space on it, toggles it while the model lets
// the box be ticked, and always when it is ticked, so a ticked player can be unticked at
// the limit. The current cell of a table with the focus is framed by a focus ring.
class SelectVYXDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    // The width column 0 is given: the box and a margin on either side.
    static constexpr int columnWidth = 49;

    // The 18 x 18 box of a cell, in viewport coordinates.
    static QRect boxOf(const QRect &cell);

    // Toggles the box of a row (any index of it) if it may be toggled; whether it was.
    static bool toggle(QAbstractItemModel *model, const QModelIndex &index);
    // Whether the event is the key that toggles a box: Space, or the Select key.
    static bool isToggleKey(const QEvent *event);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
