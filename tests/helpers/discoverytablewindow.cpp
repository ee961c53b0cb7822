/*
 * Builds a stand-alone widget from the wizard's generated form and sets up its discovery table
 * with the given model and the two column delegates. table and boxCentre let a test find a row's
 * tick box and click it. The view does not take ownership of the model.
 */
#include "discoverytablewindow.h"

#include "ui_discoverytablewindow.h"

#include "discovery/selectvyxdelegate.h"
#include "discovery/vyxdiscoverymodel.h"
#include "discovery/vyxnamedelegate.h"

#include <QHeaderView>

namespace {

constexpr int captionColumnWidth = 300;

} // namespace

DiscoveryTableWindow::DiscoveryTableWindow(VYXDiscoveryModel *model, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::DiscoveryTableWindow>())
{
    ui->setupUi(this);
    QTableView *view = ui->tableViewVYXDiscovery;
    view->setModel(model);
    view->setFocusPolicy(Qt::ClickFocus);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->horizontalHeader()->setFrameShape(QFrame::NoFrame);
    view->horizontalHeader()->setLineWidth(0);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setSectionsClickable(false);
    view->horizontalHeader()->setMinimumHeight(150);
    view->setItemDelegateForColumn(0, new SelectVYXDelegate(this));
    view->setItemDelegateForColumn(1, new VYXNameDelegate(this));
    // With every edit trigger on, a single click on a cell starts editing through that column's
    // delegate.
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    view->setMouseTracking(true);
    view->setShowGrid(false);
    // The fixed widths below come after resizeColumnsToContents so they override it; column 0 gets
    // exactly the delegate's box width.
    view->resizeColumnsToContents();
    view->setColumnWidth(0, SelectVYXDelegate::columnWidth);
    view->setColumnWidth(1, captionColumnWidth);
    view->setWordWrap(true);
}

DiscoveryTableWindow::~DiscoveryTableWindow() = default;

QTableView *DiscoveryTableWindow::table() const
{
    return ui->tableViewVYXDiscovery;
}

QPoint DiscoveryTableWindow::boxCentre(int row) const
{
    // This is the rectangle of the row's column-0 cell in viewport coordinates, and boxOf narrows
    // it to the box's own rectangle.
    const QRect cell = table()->visualRect(table()->model()->index(row, 0));
    return SelectVYXDelegate::boxOf(cell).center();
}
