#pragma once

#include <string>
#include <string_view>

#include "NDcsElement.h"

// One field value of a DCS record, held as text. Values are trimmed of blanks,
// except the text of a binary trace record, whose blanks are data.
class NDcsFieldValue : private NDcsElement
{
public:
    // "?": the sender does not know the value.
    static const std::string mUnknownData;

    // verbatim keeps the text byte for byte. Inline: a trace record makes a
    // thousand of them.
    explicit NDcsFieldValue(std::string_view text, bool verbatim = false) : mValue(verbatim ? text : TrimView(text)) {}

    const std::string& Get() const { return mValue; }
    // An optional sign and decimal digits only, else 0; saturates at the ends of
    // the int range.
    int GetInt() const;
    // '?' for "?"; the character of any other one-character text unless that is a
    // digit or a sign; NUL otherwise.
    char GetChar() const;
    // The number at the start of the text, 0.0 when there is none or it is not a
    // number; beyond the double range it saturates.
    double GetFloat() const;

private:
    std::string mValue;
};
