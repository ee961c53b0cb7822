#pragma once

#include <QItemDelegate>

// An item delegate for a column that is only shown: it opens no editor.
class DisplayOnlyDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
