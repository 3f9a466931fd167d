/*
 * Turns one parameter into a single LABEL=value record by appending the text to the raw line and
 * decoding that same text into fields.
 */
#include "NDcsRecordNonChiral.h"

#include "NBoolParam.h"

NDcsRecordNonChiral::NDcsRecordNonChiral(const std::string& line, bool singleValueForBoth)
    : NDcsRecordChiral(line, singleValueForBoth)
{
}

bool NDcsRecordNonChiral::IsValid() const
{
    return true;
}

void NDcsRecordNonChiral::Parse(const NParam* param)
{
    std::string line;
    if (param->GetType() != NParam::PARAM_BOOL)
    {
        line = mLabel->Get() + "=" + param->ToString();
    }
    else if (const auto* boolean = dynamic_cast<const NBoolParam*>(param))
    {
        line = mLabel->Get() + "=" + (boolean->GetValue() ? "1" : "0");
    }
    // Only a PARAM_BOOL parameter that is no NBoolParam leaves the line empty, and then nothing is
    // written.
    if (line.empty())
        return;
    mRawLine += line;
    DecodeLine(line);
}
