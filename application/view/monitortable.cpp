#include "monitortable.h"

#include "headersectionstyle.h"

#include <QHeaderView>
#include <QTableView>

namespace monitortable {

void setUp(QTableView *table, QAbstractItemModel *model)
{
    table->setModel(model);
    table->setFocusPolicy(Qt::WheelFocus);
    // Tab leaves the table for the window's next control; the arrow keys move between cells.
    table->setTabKeyNavigation(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    // Before the style sheet, which draws with the header's own style underneath.
    auto *sectionStyle = new view::HeaderSectionStyle;
    sectionStyle->setParent(header);
    header->setStyle(sectionStyle);
    header->setStyleSheet(QStringLiteral("color: rgb(255,255,255);font: 10pt \"Segoe UI Reg\";"));
    header->setFrameStyle(0);
    header->setLineWidth(0);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setMinimumHeight(50);
    // A title wider than its column goes on over two lines rather than losing letters.
    header->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    header->setTextElideMode(Qt::ElideNone);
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
