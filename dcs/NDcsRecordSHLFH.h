#pragma once

#include <string>

#include "NDcsRecordChiral.h"

class NDcsPacket;

namespace NJob
{
class NStepBevel;
}

// The shelf height record "_SHLFH": each lens's step-bevel height that sets all
// eight directions, right;left in mm.
class NDcsRecordSHLFH : public NDcsRecordChiral
{
public:
    explicit NDcsRecordSHLFH(const std::string& line, bool singleValueForBoth = true);
    ~NDcsRecordSHLFH() override;

    // Appends one "_SHLFH" record with the "HeightAll" of both step bevels ("%0.2f").
    void Parse(NDcsPacket* packet, const NJob::NStepBevel* right, const NJob::NStepBevel* left);

    // The "_SHLFH" record of a received packet, when the download found one.
    NDcsRecord* mCurrentRecord;
};
