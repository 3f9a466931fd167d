/*
 * Writes the texts of two parameters as right;left and reads the decoded numbers back into double
 * parameters, filling in a default for a missing side.
 */
#include "NDcsRecordINDEX.h"

#include "NDoubleParam.h"

NDcsRecordINDEX::NDcsRecordINDEX(const std::string& line) : NDcsRecordChiral(line, false) {}

NDcsRecordINDEX::~NDcsRecordINDEX() = default;

void NDcsRecordINDEX::Parse(const NParam* right, const NParam* left)
{
    const std::string line = mLabel->Get() + "=" + (right != nullptr ? right->ToString() : "") + ";" +
                             (left != nullptr ? left->ToString() : "");
    mRawLine += line;
    DecodeLine(line);
}

void NDcsRecordINDEX::Read(NParam* right, NParam* left) const
{
    const struct
    {
        NParam* mParam;
        int mField;
    } sides[] = {{right, 0}, {left, 1}};
    for (const auto& side : sides)
    {
        // dynamic_cast yields null for a null pointer too, so an absent side is skipped.
        auto* index = dynamic_cast<NDoubleParam*>(side.mParam);
        if (index != nullptr)
            index->SetValue(HasValue(side.mField) ? GetValue(side.mField)->GetFloat() : DEFAULT_INDEX);
    }
}
