/*
 * Builds the cells of the counter tables, giving each a fresh number and either a text or one
 * bound parameter.
 */
#include "NCounterCell.h"

std::atomic<int> NCounterCell::sUidCounter{0};

namespace
{
// Cells bound to a parameter show a fixed text only for a reset; for other types the text stays
// empty.
std::string TextOf(NCounterCell::COUNTER_CELL_TYPE type)
{
    return type == NCounterCell::CELL_RESET ? "Reset" : "";
}
} // namespace

NCounterCell::NCounterCell(COUNTER_CELL_TYPE type, std::string text, void* data)
    : mUid(++sUidCounter), mText(std::move(text)), mIntParam(nullptr), mDoubleParam(nullptr), mEnabled(false),
      mType(type), mData(data)
{
}

NCounterCell::NCounterCell(COUNTER_CELL_TYPE type, NUIIntParam* param, bool enabled, void* data)
    : mUid(++sUidCounter), mText(TextOf(type)), mIntParam(param), mDoubleParam(nullptr), mEnabled(enabled), mType(type),
      mData(data)
{
}

NCounterCell::NCounterCell(COUNTER_CELL_TYPE type, NUIDoubleParam* param, bool enabled, void* data)
    : mUid(++sUidCounter), mText(TextOf(type)), mIntParam(nullptr), mDoubleParam(param), mEnabled(enabled), mType(type),
      mData(data)
{
}

NCounterCell::~NCounterCell() = default;
