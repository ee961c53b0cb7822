#pragma once

#include "displayonlydelegate.h"

// The server table's address column: confirmation icon and the address as typed.
class ServerNameDelegate : public DisplayOnlyDelegate
{
    Q_OBJECT

public:
    using DisplayOnlyDelegate::DisplayOnlyDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
