#pragma once

#include "displayonlydelegate.h"

// The server table's network-port column, with a Wi-Fi icon beside the wireless port.
class CorrespondingLedDelegate : public DisplayOnlyDelegate
{
    Q_OBJECT

public:
    using DisplayOnlyDelegate::DisplayOnlyDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
