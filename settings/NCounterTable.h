#pragma once

#include <map>
#include <vector>

#include "NCounterTableRow.h"

// The model from which the counters page draws one table: rows of cells (row 0
// is the header) and the relative width of each column (the widths add up to 1).
class NCounterTable
{
public:
    NCounterTable();
    virtual ~NCounterTable();

    // Appends an empty white row and returns it. Rows are held by value: the
    // pointer is good only until the next AddRow.
    NCounterTableRow* AddRow();
    void SetColumSize(unsigned int column, double size);

    std::vector<NCounterTableRow> mRows;
    std::map<int, double> mColumnSizes;
};
