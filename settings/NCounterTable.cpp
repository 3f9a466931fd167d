/*
 * Collects the rows and column widths of a table; setting a column's width again replaces it.
 */
#include "NCounterTable.h"

NCounterTable::NCounterTable() = default;

NCounterTable::~NCounterTable() = default;

NCounterTableRow* NCounterTable::AddRow()
{
    mRows.emplace_back();
    return &mRows.back();
}

void NCounterTable::SetColumSize(unsigned int column, double size)
{
    mColumnSizes[static_cast<int>(column)] = size;
}
