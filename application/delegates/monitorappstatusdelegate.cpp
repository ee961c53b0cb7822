/*
 * Draws and edits a five-column application table, choosing the column by index. paint() copies
 * the option, clears its focus flag and marks it read-only when the row's monitor column is false.
 * It then hands the copy to a per-column painter and rings the current cell last. createEditor
 * applies the same row rule, the two box columns toggle through editorEvent without any editor,
 * and the time-out and restart columns use a line edit and a combo box.
 */
#include "monitorappstatusdelegate.h"

#include "delegatepainting.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionComboBox>

using delegatepainting::styleOf;

namespace {

// Model columns in order; a column past RestartColumn is neither painted nor specially edited.
enum Column { NameColumn, MonitorColumn, LedColumn, TimeoutColumn, RestartColumn };

const QColor greyBox(102, 102, 102);
// The table's own background: a box filled with it cannot be seen.
const QColor darkGrey(38, 38, 38);

const QString checkDefault = QStringLiteral(":/resources/vesk-images/checkbox/check_icon_default.png");
const QString checkHover = QStringLiteral(":/resources/vesk-images/checkbox/check_icon_hover.png");
const QString checkDisabled = QStringLiteral(":/resources/vesk-images/checkbox/check_icon_disabled.png");
const QString unchecked = QStringLiteral(":/resources/vesk-images/checkbox/uncheck.png");

// Maps the status text of a name cell to its indicator picture; any other text gives an empty path
// and so no icon.
QString statusIconOf(const QString &state)
{
    if (state == QLatin1String("RUNNING"))
        return QStringLiteral(":/resources/vesk-images/statusindicator/blue1.png");
    if (state == QLatin1String("NOT_RUNNING"))
        return QStringLiteral(":/resources/vesk-images/statusindicator/yellow1.png");
    if (state == QLatin1String("NOT_MONITORING"))
        return QStringLiteral(":/resources/vesk-images/statusindicator/grey1.png");
    if (state == QLatin1String("NOT_RESPONDING"))
        return QStringLiteral(":/resources/vesk-images/statusindicator/red1.png");
    return QString();
}

// The row's monitoring flag governs every other cell of the row.
bool isRowMonitored(const QModelIndex &index)
{
    // A missing or non-boolean value reads as false, so such a row is treated as unmonitored.
    return index.siblingAtColumn(MonitorColumn).data().toBool();
}

QString checkImage(const QStyleOptionViewItem &option)
{
    return (option.state & QStyle::State_MouseOver) ? checkHover : checkDefault;
}

void drawCheckArea(QPainter *painter, const QStyleOptionViewItem &option, const QRect &area, const QColor &fill,
                   const QString &image)
{
    // The fill comes first so the picture, if any, sits on top; an empty image leaves a plain
    // coloured square.
    painter->fillRect(area, fill);
    if (!image.isEmpty())
        styleOf(option)->drawItemPixmap(painter, area, Qt::AlignCenter, QPixmap(image));
}

} // namespace

MonitorAppStatusDelegate::MonitorAppStatusDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    // Builds ten choices, "Every 2 failures" through "Every 10 failures", then "Never";
    // setEditorData matches the model's text against them exactly.
    for (int failures = 2; failures <= 10; ++failures)
        restartChoices_ << QStringLiteral("Every %1 failures").arg(failures);
    restartChoices_ << QStringLiteral("Never");
}

bool MonitorAppStatusDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Tab and Shift+Tab in an open editor keep what was typed and leave the table, as they do
    // from a cell without an editor, rather than walking on into the next cell's editor.
    auto *editor = qobject_cast<QWidget *>(object);
    // The view is looked up as the editor's grandparent, since the editor's parent is the view's
    // viewport.
    if (editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        QWidget *viewport = editor->parentWidget();
        auto *table = qobject_cast<QAbstractItemView *>(viewport ? viewport->parentWidget() : nullptr);
        if (table && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // Order matters: commitData writes the text before closeEditor removes the editor, and
            // NoHint keeps the view from opening another editor itself.
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            // A copy of the key goes to the view, which handles it as a Tab with no editor open;
            // returning true keeps the original from the editor.
            QKeyEvent leave(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(table, &leave);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void MonitorAppStatusDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // save/restore keeps the pens set by the time-out and restart painters from leaking into the
    // next cell.
    painter->save();
    QStyleOptionViewItem cell(option);
    // The columns' own drawing knows no focus: the current cell gets the common mark on top.
    cell.state &= ~QStyle::State_HasFocus;
    // Only the time-out and restart painters read this flag; the LED painter asks the row
    // directly.
    if (!isRowMonitored(index))
        cell.state |= QStyle::State_ReadOnly;
    switch (index.column()) {
    case NameColumn: PaintAppNameCol(painter, cell, index); break;
    case MonitorColumn: PaintMonitorCol(painter, cell, index); break;
    case LedColumn: PaintMonitorLedCol(painter, cell, index); break;
    case TimeoutColumn: PaintTimeoutCol(painter, cell, index); break;
    case RestartColumn: PaintRestartCol(painter, cell, index); break;
    default: break;
    }
    delegatepainting::drawCurrentCellMark(painter, option);
    painter->restore();
}

QSize MonitorAppStatusDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

QRect MonitorAppStatusDelegate::GetCheckBoxRect(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    Q_UNUSED(index)
    const QPoint centre = option.rect.center();
    // For a centre at (50, 20) the square spans x 36 to 65 and y 6 to 35.
    return QRect(QPoint(centre.x() - 14, centre.y() - 14), QPoint(centre.x() + 15, centre.y() + 15));
}

QRect MonitorAppStatusDelegate::GetRestartBoxRect(const QRect &cell)
{
    // For a cell from y 0 to 59: (59 - 40) / 2 = 9, so the box runs from 9 to 48.
    const int top = cell.top() + (cell.bottom() - cell.top() - 40) / 2;
    int left = cell.left();
    int right = cell.right();
    // Cells of 260 px or less are used full width; for one at x 0 and 400 wide, left is 200 - 130
    // = 70 and right 329.
    if (cell.width() > 260) {
        left = cell.left() + cell.width() / 2 - 130;
        right = left + 259;
    }
    return QRect(QPoint(left, top), QPoint(right, top + 39));
}

QRect MonitorAppStatusDelegate::timeoutBoxRect(const QRect &cell)
{
    const QPoint centre = cell.center();
    // For a centre at (100, 30) the box spans x 66 to 135 and y 11 to 50.
    return QRect(QPoint(centre.x() - 34, centre.y() - 19), QPoint(centre.x() + 35, centre.y() + 20));
}

void MonitorAppStatusDelegate::PaintAppNameCol(QPainter *painter, const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    // The cell holds a string list, name first and status text second; value() gives empty strings
    // for missing items.
    const QStringList value = index.data().toStringList();
    const QRect &cell = option.rect;
    QStyle *style = styleOf(option);
    delegatepainting::drawLeftPixmap(
        style, painter, QRect(QPoint(cell.left() + 20, cell.top()), QPoint(cell.left() + 39, cell.bottom())),
        delegatepainting::scaledPicture(statusIconOf(value.value(1)), 20, 20));
    // No palette role: the name takes the painter's pen, the table's text colour. A name longer
    // than the room ends in an ellipsis rather than in half a letter.
    const QRect nameArea(QPoint(cell.left() + 44, cell.top()), cell.bottomRight());
    style->drawItemText(painter, nameArea, Qt::AlignLeft | Qt::AlignVCenter, option.palette, true,
                        painter->fontMetrics().elidedText(value.value(0), Qt::ElideRight, nameArea.width()));
}

void MonitorAppStatusDelegate::PaintMonitorCol(QPainter *painter, const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    // The monitor box keeps its white, live look even on an unmonitored row, matching editorEvent,
    // which always lets it toggle.
    const QString image = index.data().toBool() ? checkImage(option) : unchecked;
    drawCheckArea(painter, option, GetCheckBoxRect(option, index), Qt::white, image);
}

void MonitorAppStatusDelegate::PaintMonitorLedCol(QPainter *painter, const QStyleOptionViewItem &option,
                                                  const QModelIndex &index) const
{
    const bool monitored = isRowMonitored(index);
    const bool led = index.data().toBool();
    const QRect area = GetCheckBoxRect(option, index);
    // A monitored row gets a live white box. An unmonitored checked LED gets a grey box with the
    // disabled tick, and an unmonitored unchecked one a box in the table's own colour.
    if (monitored)
        drawCheckArea(painter, option, area, Qt::white, led ? checkImage(option) : unchecked);
    else if (led)
        drawCheckArea(painter, option, area, greyBox, checkDisabled);
    else
        drawCheckArea(painter, option, area, darkGrey, QString());
}

void MonitorAppStatusDelegate::PaintTimeoutCol(QPainter *painter, const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    const bool readOnly = option.state & QStyle::State_ReadOnly;
    const QRect box = timeoutBoxRect(option.rect);
    // Read-only rows show the number dark grey on grey, others black on white; a non-numeric value
    // shows as 0.
    painter->fillRect(box, readOnly ? greyBox : QColor(Qt::white));
    painter->setPen(readOnly ? darkGrey : QColor(Qt::black));
    painter->drawText(box, Qt::AlignCenter, QString::number(index.data().toInt()));
}

void MonitorAppStatusDelegate::PaintRestartCol(QPainter *painter, const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    const QString text = index.data().toString();
    const QRect box = GetRestartBoxRect(option.rect);
    if (option.state & QStyle::State_ReadOnly) {
        painter->setPen(darkGrey);
        painter->fillRect(box, greyBox);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
        return;
    }
    painter->setPen(Qt::black);
    // Outside editing no combo widget exists: the style paints a look-alike from this option,
    // frame and arrow first, then the label over them.
    QStyleOptionComboBox combo;
    combo.rect = box;
    combo.state = option.state;
    combo.currentText = text;
    QStyle *style = styleOf(option);
    style->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, nullptr);
    style->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, nullptr);
}

QWidget *MonitorAppStatusDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    // Unmonitored rows get no editor in any column, so editing triggers cannot change them.
    if (!isRowMonitored(index))
        return nullptr;
    switch (index.column()) {
    case TimeoutColumn: {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setAlignment(Qt::AlignCenter);
        // At most three digits and no sign. An empty field passes while typing, and setModelData
        // stores it as 0.
        editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), editor));
        return editor;
    }
    case RestartColumn: {
        auto *editor = new QComboBox(parent);
        editor->addItems(restartChoices_);
        // activated fires on any user pick, even of the current item, so a single choice commits
        // and closes at once.
        connect(editor, &QComboBox::activated, this, &MonitorAppStatusDelegate::commitAndCloseRestartEditor);
        return editor;
    }
    default: return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void MonitorAppStatusDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    switch (index.column()) {
    case TimeoutColumn: static_cast<QLineEdit *>(editor)->setText(index.data().toString()); break;
    case RestartColumn: {
        auto *combo = static_cast<QComboBox *>(editor);
        // A model text not among restartChoices_ leaves the combo on its first item, "Every 2
        // failures".
        const int current = combo->findText(index.data().toString(), Qt::MatchExactly);
        if (current >= 0)
            combo->setCurrentIndex(current);
        break;
    }
    default: QStyledItemDelegate::setEditorData(editor, index);
    }
}

void MonitorAppStatusDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    switch (index.column()) {
    case TimeoutColumn: {
        bool ok = false;
        // For example, "045" gives 45.
        int timeout = static_cast<QLineEdit *>(editor)->text().toInt(&ok, 10);
        // The model keeps the time-out within its own limits.
        if (!ok)
            timeout = 0;
        model->setData(index, timeout, Qt::EditRole);
        break;
    }
    case RestartColumn: model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole); break;
    default: QStyledItemDelegate::setModelData(editor, model, index);
    }
}

void MonitorAppStatusDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    if (index.column() != TimeoutColumn) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    // Only the time-out editor is placed by hand, over its painted box; the combo box is placed as
    // the base delegate places it.
    UpdateTimeoutEditorGeometry(editor, QStyleOptionViewItem(option), index);
}

void MonitorAppStatusDelegate::UpdateTimeoutEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                           const QModelIndex &index) const
{
    Q_UNUSED(index)
    // From the cell's own rectangle: right whatever columns are hidden or how wide they are.
    const QRect &cell = option.rect;
    // This matches timeoutBoxRect to within a pixel. For a cell at x 0 and 100 wide, left = 0 + 50
    // - 35 = 15, and the editor spans x 15 to 84, as the painted box does.
    const int left = cell.left() + cell.width() / 2 - 35;
    const int top = cell.top() + (cell.bottom() - cell.top() - 40) / 2;
    editor->setGeometry(QRect(QPoint(left, top), QPoint(left + 69, top + 39)));
}

bool MonitorAppStatusDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                           const QModelIndex &index)
{
    switch (index.column()) {
    case MonitorColumn: return toggleCheckBox(event, model, option, index);
    case LedColumn:
        // While the row is not monitored the LED box takes every event and changes nothing.
        if (!isRowMonitored(index))
            return true;
        return toggleCheckBox(event, model, option, index);
    default: return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
}

bool MonitorAppStatusDelegate::toggleCheckBox(QEvent *event, QAbstractItemModel *model,
                                              const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Space or Select flips the stored value; the result is whether the model accepted it.
    if (delegatepainting::isToggleKey(event))
        return model->setData(index, !index.data().toBool(), Qt::EditRole);
    // The view hands a double click's second release to no delegate: the double click stands for it.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only the left button inside the 30 x 30 square counts; a click elsewhere in the cell
        // changes nothing.
        if (mouse->button() == Qt::LeftButton && GetCheckBoxRect(option, index).contains(mouse->position().toPoint()))
            return model->setData(index, !index.data().toBool(), Qt::EditRole);
    }
    // Not the base's handling: it would toggle the check state the model offers screen readers,
    // by clicks beside the box and through another role.
    return false;
}

void MonitorAppStatusDelegate::commitAndCloseRestartEditor()
{
    // sender() is the combo box whose activated signal called this slot; any other caller makes it
    // return without action.
    auto *editor = qobject_cast<QComboBox *>(sender());
    if (!editor)
        return;
    Q_EMIT commitData(editor);
    Q_EMIT closeEditor(editor);
}
