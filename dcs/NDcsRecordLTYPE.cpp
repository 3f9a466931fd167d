/*
 * Packs a type and its options into one integer and turns them into a short text of words and
 * back. The low byte holds the type, the next four bits a second code and the higher bits single
 * options, so the four tables never share a bit. Words looks the codes up by value when writing;
 * Read starts from 0 and adds the value of each table word it finds in a side's text.
 */
#include "NDcsRecordLTYPE.h"

#include <climits>

#include "NIntParam.h"

namespace
{
const int TYPE_MASK = 0xFF;
const int SECOND_MASK = 0xF00;
const char* const UNKNOWN = "?";

// The word of the table whose value equals value, empty when none does.
std::string WordOf(const std::map<std::string, int>& table, int value)
{
    for (const auto& entry : table)
    {
        if (entry.second == value)
            return entry.first;
    }
    return std::string();
}
} // namespace

NDcsRecordLTYPE::NDcsRecordLTYPE(const std::string& line)
    : NDcsRecordChiral(line, false), mTypeCodes{{"SV", 1}, {"BI", 2}, {"TR", 3}, {"PR", 4},
                                                {"QD", 5}, {"DS", 6}, {"NV", 7}},
      mSecondCodes{{"40", 0x100}, {"60", 0x200}, {"70", 0x300}}, mFirstOptions{{"CT", 0x1000},
                                                                               {"EX", 0x2000},
                                                                               {"FT", 0x4000},
                                                                               {"RD", 0x8000}},
      mSecondOptions{{"AS", 0x100000}, {"AT", 0x200000},  {"LT", 0x400000},
                     {"FF", 0x800000}, {"SO", 0x1000000}, {"OR", 0x2000000}}
{
}

NDcsRecordLTYPE::~NDcsRecordLTYPE() = default;

std::string NDcsRecordLTYPE::Words(const NIntParam* param)
{
    // 0x1102 becomes "BI 40 CT": 2 is "BI", 0x100 is "40" and 0x1000 is "CT". An unlisted second
    // code is left out, whereas an unlisted type makes the whole text "?".
    const int value = param->GetValue();
    std::string text = UNKNOWN;
    const std::string type = WordOf(mTypeCodes, value & TYPE_MASK);
    if (!type.empty())
    {
        text = type;
        const std::string second = WordOf(mSecondCodes, value & SECOND_MASK);
        if (!second.empty())
            text += " " + second;
    }
    SetAdditionalOptions(text, mFirstOptions, param);
    SetAdditionalOptions(text, mSecondOptions, param);
    return text;
}

void NDcsRecordLTYPE::Parse(const NParam* right, const NParam* left)
{
    const auto* rightType = dynamic_cast<const NIntParam*>(right);
    const auto* leftType = dynamic_cast<const NIntParam*>(left);
    // One integer parameter is enough to write a line; the other side then stays empty.
    if (rightType == nullptr && leftType == nullptr)
        return;
    const std::string line = mLabel->Get() + "=" + (rightType != nullptr ? Words(rightType) : "") + ";" +
                             (leftType != nullptr ? Words(leftType) : "");
    mRawLine += line;
    DecodeLine(line);
}

void NDcsRecordLTYPE::SetAdditionalOptions(std::string& text, std::map<std::string, int> table, const NIntParam* param)
{
    // Without a known type the options are dropped, so "?" stands alone.
    if (text == UNKNOWN)
        return;
    const int value = param->GetValue();
    // A map runs in key order, so "FF" comes before "LT" although its bit is the higher one.
    for (const auto& entry : table)
    {
        if ((value & entry.second) == entry.second)
            text += " " + entry.first;
    }
}

void NDcsRecordLTYPE::SetValue(std::string& text, std::map<std::string, int> table, NIntParam* param)
{
    for (const auto& entry : table)
    {
        if (text.find(entry.first) != std::string::npos)
        {
            // Adding in long long avoids an int overflow before the limit is applied.
            const long long sum = static_cast<long long>(param->GetValue()) + entry.second;
            param->SetValue(sum > INT_MAX ? INT_MAX : static_cast<int>(sum));
        }
    }
}

void NDcsRecordLTYPE::Read(NParam* right, NParam* left)
{
    const struct
    {
        NParam* mParam;
        int mField;
    } sides[] = {{right, 0}, {left, 1}};
    for (const auto& side : sides)
    {
        auto* type = dynamic_cast<NIntParam*>(side.mParam);
        if (type == nullptr)
            continue;
        if (!HasValue(side.mField))
        {
            // A missing value marks the parameter empty and invalid instead of leaving the
            // previous type in force.
            type->SetEmpty(true);
            type->SetValid(false);
            continue;
        }
        std::string text = mValues[static_cast<std::size_t>(side.mField)].Get();
        // Needed because SetValue adds to the current number: "BI 40 CT" gives 0 + 2 + 0x100 +
        // 0x1000 = 0x1102.
        type->SetValue(0);
        for (const std::map<std::string, int>* table : {&mTypeCodes, &mSecondCodes, &mFirstOptions, &mSecondOptions})
            SetValue(text, *table, type);
    }
}
