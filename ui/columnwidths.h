#pragma once

class QTableView;

namespace ColumnWidths {

// Sizes the columns of `table` to their contents, then widens any column
// whose head would be elided: the toolkit measures heads a little short of
// the room its style draws them in.
void fitContentsAndHeads(QTableView* table);

} // namespace ColumnWidths
