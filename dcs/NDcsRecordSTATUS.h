#pragma once

#include <string>

#include "NDcsRecordNonChiral.h"

class NParam;

// The job status, "STATUS=code;text", the text left out when it equals the code.
class NDcsRecordSTATUS : public NDcsRecordNonChiral
{
public:
    explicit NDcsRecordSTATUS(const std::string& line, bool singleValueForBoth = true);
    ~NDcsRecordSTATUS() override;

    // Writes the code (decimal, "?" when not valid, empty without an integer code
    // parameter) and the text of a text parameter; nothing when both are empty.
    void Parse(const NParam* code, const NParam* text);
    // Sets an integer code parameter and a text parameter from the values the
    // record has; either may be absent or of another kind, and stays as it is.
    void Read(NParam* code, NParam* text) const;
};
