#pragma once

#include <vector>

#include "NCounterCell.h"
#include "NCounterTableRowColor.h"

// One row of a counter table: its cells in column order and its colour.
class NCounterTableRow
{
public:
    NCounterTableRow();
    virtual ~NCounterTableRow();

    std::vector<NCounterCell> mCells;
    NCounterTableRowColor mColor;
};
