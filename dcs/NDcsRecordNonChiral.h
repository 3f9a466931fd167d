#pragma once

#include <string>

#include "NDcsRecordChiral.h"

class NParam;

// A record with one value for the job, or for both sides at once.
class NDcsRecordNonChiral : public NDcsRecordChiral
{
public:
    explicit NDcsRecordNonChiral(const std::string& line, bool singleValueForBoth = false);

    bool IsValid() const override;

    // Appends LABEL=text of the parameter to the raw line and decodes it; a plain
    // boolean parameter is written as "1" or "0".
    void Parse(const NParam* param);
};
