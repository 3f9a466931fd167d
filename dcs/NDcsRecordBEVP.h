#pragma once

#include <string>

#include "NDcsRecordChiral.h"

class NParam;

// The bevel position ("BEVP") or shelf position ("SHLFP", "_SHLFP") of each lens as
// a DCS position code, right;left. The codes map onto the ids of the position
// lists of the bevel and the step bevel; the shelf knows fewer codes than the bevel.
class NDcsRecordBEVP : public NDcsRecordChiral
{
public:
    // No position id: the code is not known for the record's label.
    static constexpr int NO_POSITION = -1;

    explicit NDcsRecordBEVP(const std::string& line, bool singleValueForBoth = true);
    ~NDcsRecordBEVP() override;

    // Writes the codes of the two position lists (a side that is no list stays
    // empty, a position without code is "?"); nothing when neither is a list.
    void Parse(const NParam* right, const NParam* left);
    // Selects the position of each code in the two lists (a lone value serves both
    // sides); a side without a value is marked empty, an unknown code leaves its
    // list as it is. Arguments that are no lists are skipped.
    void Read(NParam* right, NParam* left) const;

    // The list id a code stands for, NO_POSITION when it stands for none.
    static int PositionId(const std::string& label, int code);
    // The code of a list id, "?" when it has none.
    static std::string PositionCode(const std::string& label, int id);
};
