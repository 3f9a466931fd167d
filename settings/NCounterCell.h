#pragma once

#include <atomic>
#include <string>

class NUIDoubleParam;
class NUIIntParam;

// One cell of a counter table: a text, a live counter parameter, or a reset
// button bound to a parameter. Parameters and data are not owned.
class NCounterCell
{
public:
    enum COUNTER_CELL_TYPE
    {
        CELL_EMPTY = 0,
        CELL_HEADER = 1, // a column title (mText)
        CELL_LABEL = 2,  // the name of the row's counter (mText)
        CELL_INT = 3,    // mIntParam, editable when mEnabled
        CELL_RESET = 4,  // "Reset": a press writes 0 to mIntParam, else to mDoubleParam
        CELL_DOUBLE = 5  // mDoubleParam, editable when mEnabled
    };

    // A text cell: no parameter, not enabled.
    NCounterCell(COUNTER_CELL_TYPE type, std::string text, void* data);
    // Cells bound to a parameter; a reset cell gets the text "Reset".
    NCounterCell(COUNTER_CELL_TYPE type, NUIIntParam* param, bool enabled, void* data);
    NCounterCell(COUNTER_CELL_TYPE type, NUIDoubleParam* param, bool enabled, void* data);
    // A copy keeps the number of the cell it copies.
    NCounterCell(const NCounterCell&) = default;
    NCounterCell& operator=(const NCounterCell&) = default;
    virtual ~NCounterCell();

    // The number of the last cell built; each cell built takes the next one.
    static std::atomic<int> sUidCounter;

    int mUid;
    std::string mText;
    NUIIntParam* mIntParam;
    NUIDoubleParam* mDoubleParam;
    bool mEnabled;
    COUNTER_CELL_TYPE mType;
    // The counter record the cell belongs to.
    void* mData;
};
