#pragma once

class QAbstractItemModel;
class QTableView;

// The set-up the window's two monitor tables share.
namespace monitortable {

// Model, single whole-row selection, Tab out of the table, the stretched white header without
// highlighting whose titles wrap at their words, no row header.
void setUp(QTableView *table, QAbstractItemModel *model);
// Every edit trigger, mouse tracking, no grid, then columns and rows sized to their contents.
void finishSetUp(QTableView *table);

} // namespace monitortable
