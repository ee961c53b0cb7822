#include "monitortable.h"

#include <QHeaderView>
#include <QTableView>

namespace monitortable {

void setUp(QTableView *table, QAbstractItemModel *model)
{
    table->setModel(model);
    table->setFocusPolicy(Qt::WheelFocus);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setStyleSheet(QStringLiteral("color: rgb(255,255,255);font: 10pt \"Segoe UI Reg\";"));
    header->setFrameStyle(0);
    header->setLineWidth(0);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setMinimumHeight(50);
    table->verticalHeader()->hide();
}

void finishSetUp(QTableView *table)
{
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table->setMouseTracking(true);
    table->setShowGrid(false);
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
}

} // namespace monitortable
