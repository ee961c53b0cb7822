/*
 * Paints the caption cell of a player row and routes its key presses. It draws the background,
 * then the model's drawn-caption text at 10 pt without eliding, and then a focus ring when the
 * cell has focus. No editor is ever created. A toggle key is handed to the select-box delegate's
 * toggle, so the caption cell changes the same row state as the box.
 */
#include "vyxnamedelegate.h"

#include "selectvyxdelegate.h"
#include "vyxdiscoverymodel.h"

#include "widgets/focusring.h"

#include <QBrush>
#include <QPainter>

void VYXNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawBackground(painter, option, index);
    // A copy, because option is const and its rect is still needed unchanged for the text and the
    // ring.
    QStyleOptionViewItem copy = option;
    copy.textElideMode = Qt::ElideNone;
    copy.font.setPointSize(10);
    const QVariant colour = index.data(Qt::ForegroundRole);
    if (colour.canConvert<QBrush>()) {
        // Both roles get the brush, so a selected row keeps the model's colour instead of the
        // palette's highlight text colour.
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText})
            copy.palette.setBrush(role, colour.value<QBrush>());
    }
    drawDisplay(painter, copy, option.rect, index.data(VYXDiscoveryModel::DrawnCaptionRole).toString());
    if (option.state.testFlag(QStyle::State_HasFocus))
        widgets::FocusRing::paintInside(*painter, option.rect);
}

QWidget *VYXNameDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;
}

bool VYXNameDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                                  const QModelIndex &index)
{
    // Other events return false, so the view handles them as usual.
    if (!SelectVYXDelegate::isToggleKey(event))
        return false;
    SelectVYXDelegate::toggle(model, index);
    return true;
}
