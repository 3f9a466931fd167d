#pragma once

#include <string>

#include "NDcsRecordChiral.h"

class NParam;

// One decimal value per lens, right;left ("TIND"), with a fixed value for a side
// the host leaves out.
class NDcsRecordINDEX : public NDcsRecordChiral
{
public:
    // The refractive index taken when the host sends none.
    static constexpr double DEFAULT_INDEX = 1.53;

    explicit NDcsRecordINDEX(const std::string& line);
    ~NDcsRecordINDEX() override;

    // Writes both parameters' text forms (the left one empty without a left
    // parameter); both sides are always written.
    void Parse(const NParam* right, const NParam* left);
    // Sets each double parameter to its side's number, DEFAULT_INDEX for a side
    // without a value. Sides that are no double parameters are skipped.
    void Read(NParam* right, NParam* left) const;
};
