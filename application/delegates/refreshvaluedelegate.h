#pragma once

#include "displayonlydelegate.h"

// The server table's refresh interval, in seconds, bold and centred.
class RefreshValueDelegate : public DisplayOnlyDelegate
{
    Q_OBJECT

public:
    using DisplayOnlyDelegate::DisplayOnlyDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
