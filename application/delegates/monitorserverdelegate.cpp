#include "monitorserverdelegate.h"

#include "delegatepainting.h"

#include <QEvent>
#include <QPainter>

void MonitorServerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawBackground(painter, option, index);
    const QRect &cell = option.rect;
    // The table stretches its four columns to one width, so this is the middle of column 1.
    const int width = cell.width();
    const int left = width + width / 2;
    const int top = cell.top() + (cell.bottom() - cell.top() - 30) / 2;
    const QRect box(QPoint(left, top), QPoint(left + 29, top + 29));
    painter->fillRect(box, Qt::white);
    drawCheck(painter, option, box, index.data().toBool() ? Qt::Checked : Qt::Unchecked);
    delegatepainting::drawCurrentCellMark(painter, option);
}

bool MonitorServerDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    Q_UNUSED(option)
    if (delegatepainting::isToggleKey(event))
        return model->setData(index, !index.data().toBool(), Qt::EditRole);
    // The view hands a double click's second release to no delegate: the double click stands for it.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
        model->setData(index, !index.data().toBool(), Qt::EditRole);
        event->accept();
    }
    // Not the base's handling: it would toggle the check state the model offers screen readers
    // once more. The release is left to the view as the base left it (a click, a selection).
    return false;
}
