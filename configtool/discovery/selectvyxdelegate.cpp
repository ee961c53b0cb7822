/*
 * Draws the tick box of column 0 and toggles it on a mouse release or a toggle key, writing the
 * new tick into the model through setData. Whether a box may be toggled comes from the model: it
 * must be enabled or already ticked. paint and editorEvent share boxOf and toggle for the box's
 * place and rules.
 */
#include "selectvyxdelegate.h"

#include "widgets/focusring.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {

bool isTicked(const QModelIndex &index)
{
    // The display role carries the tick itself; any nonzero value reads as ticked.
    return index.data(Qt::DisplayRole).toBool();
}

// A box the user may toggle: one that can be ticked, or one to be unticked.
bool isToggleable(const QModelIndex &index)
{
    return index.flags().testFlag(Qt::ItemIsEnabled) || isTicked(index);
}

QPalette paletteOf(const QPalette &base, const QColor &colour, std::initializer_list<QPalette::ColorRole> roles)
{
    QPalette palette = base;
    for (QPalette::ColorRole role : roles)
        palette.setBrush(QPalette::All, role, colour);
    return palette;
}

} // namespace

QRect SelectVYXDelegate::boxOf(const QRect &cell)
{
    // Centres the 18-pixel box: for a cell from y 100 to 129, (129 − 100) / 2 is 14, so the top is
    // 100 + 14 − 8 = 106. The 19-pixel left margin and the box leave 12 of columnWidth's 49 pixels
    // before column 1.
    const int top = cell.top() + (cell.bottom() - cell.top()) / 2 - 8;
    return QRect(cell.left() + 19, top, 18, 18);
}

bool SelectVYXDelegate::toggle(QAbstractItemModel *model, const QModelIndex &index)
{
    // Any column of the row toggles the box in column 0.
    const QModelIndex box = index.siblingAtColumn(0);
    if (!box.isValid() || !isToggleable(box))
        return false;
    // Reports what setData reports, so a refused value counts as no toggle.
    return model->setData(box, !isTicked(box), Qt::EditRole);
}

bool SelectVYXDelegate::isToggleKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Space || key == Qt::Key_Select;
}

void SelectVYXDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The palette is changed on a copy, so drawBackground and drawCheck use the box's colour for
    // the highlight and background roles.
    QStyleOptionViewItem copy = option;
    const QRect box = boxOf(option.rect);
    if (isToggleable(index)) {
        painter->fillRect(box, Qt::white);
        copy.palette = paletteOf(option.palette, Qt::white, {QPalette::Highlight, QPalette::HighlightedText});
    } else {
        painter->fillRect(box, Qt::darkGray);
        copy.palette = paletteOf(option.palette, Qt::darkGray, {QPalette::Window, QPalette::Highlight, QPalette::Base});
    }
    drawBackground(painter, copy, index);
    drawCheck(painter, copy, box, isTicked(index) ? Qt::Checked : Qt::Unchecked);
    if (option.state.testFlag(QStyle::State_HasFocus))
        widgets::FocusRing::paint(*painter, box);
}

bool SelectVYXDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                                    const QModelIndex &index)
{
    // Toggled here only: the base delegate would toggle the model's check state a second time.
    if (event->type() == QEvent::MouseButtonRelease) {
        toggle(model, index);
        event->accept();
        // The release is reported as not handled, leaving the view to treat it as an ordinary
        // click, while the key press is reported handled.
        return false;
    }
    if (isToggleKey(event)) {
        toggle(model, index);
        return true;
    }
    return false;
}
