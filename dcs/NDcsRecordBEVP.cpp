/*
 * Translates bevel and shelf positions between the numeric codes of a record and the ids of the
 * job's lists. The label picks one of two tables, and both directions search that same table.
 * Parse turns the selected ids of one or two list parameters into a line and decodes it into this
 * record; Read looks up the code for each side and selects the matching entry.
 */
#include "NDcsRecordBEVP.h"

#include "DCS2STR.h"
#include "NBevel.h"
#include "NListParam.h"

namespace
{
struct Position
{
    int mCode;
    int mId;
    bool mWritten; // the id is written as this code
};

// "Base %" is written as the code of "Base"; "Front" is read but has no code of its own.
const Position BEVEL_POSITIONS[] = {
    {1, NJob::NBevel::POSITION_FIXED, true},         {2, NJob::NBevel::POSITION_PERCENT, true},
    {3, NJob::NBevel::POSITION_BASE, true},          {3, NJob::NBevel::POSITION_BASE_PERCENT, true},
    {4, NJob::NBevel::POSITION_CENTER, true},        {5, NJob::NBevel::POSITION_BACK, true},
    {6, NJob::NBevel::POSITION_BASE_PERCENT, false}, {7, NJob::NBevel::POSITION_AUTOMATIC, true},
    {8, NJob::NBevel::POSITION_FRONT, false},
};

// Code 6 is the bevel position here but "Base %" in the table above, so a code has no meaning
// without its label.
const Position SHELF_POSITIONS[] = {
    {1, NJob::NBevel::POSITION_FIXED, true},
    {3, NJob::NBevel::POSITION_BASE, true},
    {6, NJob::NBevel::POSITION_BEVEL, true},
};

// The array length is deduced, so one search serves both tables. Code 3 gives "Base", and a "Base
// %" written as 3 therefore reads back as "Base".
template <std::size_t N>
int FindId(const Position (&table)[N], int code)
{
    for (const Position& position : table)
    {
        // The first entry of a code is the one it reads as.
        if (position.mCode == code)
            return position.mId;
    }
    return NDcsRecordBEVP::NO_POSITION;
}

template <std::size_t N>
std::string FindCode(const Position (&table)[N], int id)
{
    for (const Position& position : table)
    {
        if (position.mWritten && position.mId == id)
            return DCS2STR<int>(position.mCode);
    }
    // HasValue treats "?" as no value, so an id without a written code, such as "Front", empties
    // the list when it is read back.
    return "?";
}

bool IsShelf(const std::string& label)
{
    return label == "SHLFP" || label == "_SHLFP";
}
} // namespace

NDcsRecordBEVP::NDcsRecordBEVP(const std::string& line, bool singleValueForBoth)
    : NDcsRecordChiral(line, singleValueForBoth)
{
}

NDcsRecordBEVP::~NDcsRecordBEVP() = default;

int NDcsRecordBEVP::PositionId(const std::string& label, int code)
{
    return IsShelf(label) ? FindId(SHELF_POSITIONS, code) : FindId(BEVEL_POSITIONS, code);
}

std::string NDcsRecordBEVP::PositionCode(const std::string& label, int id)
{
    return IsShelf(label) ? FindCode(SHELF_POSITIONS, id) : FindCode(BEVEL_POSITIONS, id);
}

void NDcsRecordBEVP::Parse(const NParam* right, const NParam* left)
{
    const auto* rightList = dynamic_cast<const NListParam*>(right);
    const auto* leftList = dynamic_cast<const NListParam*>(left);
    // With no list on either side the record stays as it was. With one list, the other side is
    // formatted from an empty text.
    if (rightList == nullptr && leftList == nullptr)
        return;
    const std::string& label = mLabel->Get();
    const std::string line = FormatRecord(rightList != nullptr ? PositionCode(label, rightList->GetId()) : "",
                                          leftList != nullptr ? PositionCode(label, leftList->GetId()) : "");
    mRawLine += line;
    DecodeLine(line);
}

void NDcsRecordBEVP::Read(NParam* right, NParam* left) const
{
    const std::string& label = mLabel->Get();
    // A single value serves both sides: "3" selects "Base" right and left. A lone "?" does not
    // count, and both lists are emptied.
    const bool lone = mValues.size() == 1 && HasValue(0);
    const struct
    {
        NParam* mParam;
        int mField;
    } sides[] = {{right, 0}, {left, lone ? 0 : 1}};
    for (const auto& side : sides)
    {
        auto* list = dynamic_cast<NListParam*>(side.mParam);
        if (list == nullptr)
            continue;
        if (!HasValue(side.mField))
        {
            list->SetEmpty(true);
            continue;
        }
        const int id = PositionId(label, mValues[static_cast<std::size_t>(side.mField)].GetInt());
        // A code missing from the table leaves the list's selection unchanged, unlike a missing
        // value, which empties it.
        if (id != NO_POSITION)
            list->GoToID(id, NListParam::CHANGE_SELECTED);
    }
}
