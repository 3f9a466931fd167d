/*
 * Converts a status code and its text to and from one record of two fields; dynamic_cast checks
 * the kind of each parameter, so null or another kind is passed over.
 */
#include "NDcsRecordSTATUS.h"

#include "DCS2STR.h"
#include "NIntParam.h"
#include "NStringParam.h"

NDcsRecordSTATUS::NDcsRecordSTATUS(const std::string& line, bool singleValueForBoth)
    : NDcsRecordNonChiral(line, singleValueForBoth)
{
}

NDcsRecordSTATUS::~NDcsRecordSTATUS() = default;

void NDcsRecordSTATUS::Parse(const NParam* code, const NParam* text)
{
    std::string codeText;
    if (const auto* number = dynamic_cast<const NIntParam*>(code))
        codeText = number->IsValid() ? DCS2STR<int>(number->GetValue()) : NDcsFieldValue::mUnknownData;
    std::string statusText;
    if (const auto* words = dynamic_cast<const NStringParam*>(text))
        statusText = words->GetValue();
    if (codeText.empty() && statusText.empty())
        return;
    std::string line = mLabel->Get() + "=" + codeText;
    // Code 5 with text "5" gives "STATUS=5"; text "Done" without a code gives "STATUS=;Done", so
    // the text stays the second field.
    if (statusText != codeText)
        line += ";" + statusText;
    mRawLine += line;
    DecodeLine(line);
}

void NDcsRecordSTATUS::Read(NParam* code, NParam* text) const
{
    if (auto* number = dynamic_cast<NIntParam*>(code); number != nullptr && HasValue(0))
        number->SetValue(GetValue(0)->GetInt());
    // A text left out when writing gives no second value, so the parameter keeps what it held.
    if (auto* words = dynamic_cast<NStringParam*>(text); words != nullptr && HasValue(1))
        words->SetValue(GetValue(1)->Get());
}
