#pragma once

#include "mydatabase.h"

#include <functional>

class QTableWidget;
class QWidget;

// Filling of the two person tables of the main page: the registered list
// (each person followed by its struck-out history rows) and the pending list.
namespace PersonListFill {

constexpr int columnCount = 29;

// Data roles of the status cell (column 0) of the registered list.
constexpr int idRole = Qt::UserRole; // the person's id, on history rows too
constexpr int rowTypeRole = Qt::UserRole + 1; // "parent" or "child"

// The text of column 1 to 28 for a person or history map.
QString cellText(const FieldMap& row, int column);

bool isHistoryRow(const FieldMap& row);

struct Counts
{
    int total = 0; // person rows, history rows left out
    int present = 0; // of which without exit date
};

// Fills the registered list: status cell, values, struck-out history rows.
Counts fillRegistered(QTableWidget* table, const FieldMapList& rows);

// Fills the pending list; column 0 of each row is the widget `rowButtons`
// makes for the row's map.
void fillPending(QTableWidget* table, const FieldMapList& rows,
                 const std::function<QWidget*(const FieldMap&)>& rowButtons);

// Column widths from the header and a sample of rows spread over the table:
// a full pass over tens of thousands of rows would cost more than the fill.
void sizeColumnsFromSample(QTableWidget* table, int sampleRows = 150);

} // namespace PersonListFill
