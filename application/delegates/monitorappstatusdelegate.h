#pragma once

#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>

// Paints and edits every column of the application table: status icon and name,
// the two check boxes, the restart time-out box and the restart-system choice.
// While a row's monitoring is off the rest of the row is greyed and cannot be
// changed. Every change goes through the model's setData with the edit role. The
// keyboard's current cell is ringed, Space toggles a check box, and Tab in an
// editor leaves the table.
class MonitorAppStatusDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MonitorAppStatusDelegate(QObject *parent = nullptr);

    // The texts the restart editor offers, in its order.
    const QStringList &restartChoices() const { return restartChoices_; }

    bool eventFilter(QObject *object, QEvent *event) override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The 30 x 30 check area, centred in the cell.
    static QRect GetCheckBoxRect(const QStyleOptionViewItem &option, const QModelIndex &index);
    // The 40 px high restart box, at most 260 px wide and centred in the cell.
    static QRect GetRestartBoxRect(const QRect &cell);
    // The 70 x 40 time-out box, centred in the cell.
    static QRect timeoutBoxRect(const QRect &cell);

public Q_SLOTS:
    void commitAndCloseRestartEditor();

private:
    void UpdateTimeoutEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const;
    void PaintAppNameCol(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void PaintMonitorCol(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void PaintMonitorLedCol(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void PaintTimeoutCol(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void PaintRestartCol(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // A left release inside the box, or Space on the current cell.
    bool toggleCheckBox(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                        const QModelIndex &index);

    QStringList restartChoices_;
};
