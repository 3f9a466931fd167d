#pragma once

#include <string>

#include "NDcsRecord.h"

class NParam;

// A record with a right value in field 0 and a left value in field 1. Records of
// labels that allow it write equal sides once and give a lone value to both.
class NDcsRecordChiral : public NDcsRecord
{
public:
    explicit NDcsRecordChiral(const std::string& line, bool singleValueForBoth = false);

    virtual bool IsValid() const;

    // LABEL=right;left, or LABEL=right when both sides are equal and one value
    // serves both; empty when both texts are empty. The record is not changed.
    std::string FormatRecord(const std::string& right, const std::string& left) const;
    // Appends the line for the label built from the parameters' texts to the raw
    // line and decodes it. Without a left parameter the line ends in ";".
    void Parse(const std::string& label, const NParam* right, const NParam* left);

    bool mSingleValueForBoth;
};
