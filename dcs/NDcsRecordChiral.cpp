/*
 * Builds label lines from a right and a left text, either returning the line or appending it to
 * the raw line and decoding it.
 */
#include "NDcsRecordChiral.h"

#include "NParam.h"

NDcsRecordChiral::NDcsRecordChiral(const std::string& line, bool singleValueForBoth)
    : NDcsRecord(line), mSingleValueForBoth(singleValueForBoth)
{
}

bool NDcsRecordChiral::IsValid() const
{
    return true;
}

std::string NDcsRecordChiral::FormatRecord(const std::string& right, const std::string& left) const
{
    if (right.empty() && left.empty())
        return std::string();
    std::string line = mLabel->Get() + "=" + right;
    // Equal sides 2 and 2 give "=2" with the flag set and "=2;2" without it.
    if (mSingleValueForBoth && right == left)
        return line;
    return line + ";" + left;
}

void NDcsRecordChiral::Parse(const std::string& label, const NParam* right, const NParam* left)
{
    // The right parameter must exist; only the left one may be null.
    const std::string rightText = right->ToString();
    std::string line = label + "=" + rightText;
    if (left == nullptr)
    {
        line += ";";
    }
    else
    {
        const std::string leftText = left->ToString();
        if (!mSingleValueForBoth || leftText != rightText)
            line += ";" + leftText;
    }
    mRawLine += line;
    DecodeLine(line);
}
