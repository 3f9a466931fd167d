/*
 * Stores integers through the range base class and converts between them and text. ReadInt takes
 * what it can from a text and cuts the rest; the refusal methods find the texts where that cut
 * changes the number, by comparing its result with the same text read as a double.
 */
#include "NIntParam.h"

#include <cstdint>
#include <cstdlib>

#include "NDoubleParam.h"

void NIntParam::SetValueWithoutNotify(int value)
{
    StoreValue(value, nullptr, false);
    PassToPartner();
}

void NIntParam::ResetToDefault()
{
    SetValue(mDefaultValue);
}

std::string NIntParam::ToString() const
{
    bool valid = false;
    int value = 0;
    ReadState([&] {
        valid = IsValid();
        value = mValue;
    });
    return valid ? std::to_string(value) : std::string("?");
}

NIntParam& NIntParam::operator=(const NIntParam& other)
{
    CopyState(other);
    AnnounceCopy();
    return *this;
}

int NIntParam::ReadInt(const std::string& text)
{
    // Setup files hold thousands of plain numbers: those are read here, anything else
    // (blanks first, more digits than fit for sure) by strtoll, with the same result.
    const char* c = text.c_str();
    if (*c == '\0')
        return 0;
    const bool negative = *c == '-';
    if (negative || *c == '+')
        ++c;
    // Eighteen digits always fit a long long; a further digit sends the text to strtoll, which
    // clamps instead of overflowing. "-12x" gives -12, and "4294967297" keeps its low 32 bits and
    // gives 1.
    if (*c >= '0' && *c <= '9')
    {
        long long value = 0;
        int digits = 0;
        for (; *c >= '0' && *c <= '9' && digits < 18; ++c, ++digits)
            value = value * 10 + (*c - '0');
        if (!(*c >= '0' && *c <= '9'))
            return static_cast<int32_t>(static_cast<uint32_t>(negative ? -value : value));
    }
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string NIntParam::WholeNumberRefusal(const std::string& text)
{
    double number = 0;
    if (!NDoubleParam::ReadFinite(text, number))
        return "is not a number";
    // "12.5" is cut to 12 by ReadInt and "2147483648" wraps to -2147483648, so both differ from
    // the double and are refused. A double holds each 32-bit integer exactly, so the comparison
    // adds no rounding error.
    if (number != static_cast<double>(ReadInt(text)))
        return "is not a whole number of 32 bits";
    return std::string();
}

std::string NIntParam::TextRefusal(const std::string& text) const
{
    const int32_t min = mMinValue;
    const int32_t max = mMaxValue;
    double number = 0;
    // The limits are tested first so that "5000000000" is reported as out of range and not as no
    // whole number.
    if (NDoubleParam::ReadFinite(text, number) && (number < min || number > max))
        return "is outside " + std::to_string(min) + " to " + std::to_string(max);
    return WholeNumberRefusal(text);
}
