#pragma once

#include <map>
#include <string>

#include "NDcsRecordChiral.h"

class NIntParam;
class NParam;

// The lens type of each lens, right;left, as code words ("PR", "BI 40 FT") that
// stand for bits of the lens's type value: one type code (low byte), one second
// code (0xF00) and any number of option flags.
class NDcsRecordLTYPE : public NDcsRecordChiral
{
public:
    explicit NDcsRecordLTYPE(const std::string& line);
    ~NDcsRecordLTYPE() override;

    // Writes both sides' code words; a side that is no integer parameter stays
    // empty, a value without type code is "?". Nothing when neither side is given.
    void Parse(const NParam* right, const NParam* left);
    // Appends " " and each flag word of the table whose bits are all set in the
    // value; nothing while the text is "?".
    void SetAdditionalOptions(std::string& text, std::map<std::string, int> table, const NIntParam* param);
    // Adds to the parameter the value of every word of the table that occurs in the text.
    void SetValue(std::string& text, std::map<std::string, int> table, NIntParam* param);
    // Sets each lens type from its side's words, starting from 0; a side without a
    // value leaves its parameter empty and not valid. Sides that are no integer
    // parameters are skipped.
    void Read(NParam* right, NParam* left);

    std::map<std::string, int> mTypeCodes;
    std::map<std::string, int> mSecondCodes;
    std::map<std::string, int> mFirstOptions;
    std::map<std::string, int> mSecondOptions;

private:
    // The code words of one side's value.
    std::string Words(const NIntParam* param);
};
