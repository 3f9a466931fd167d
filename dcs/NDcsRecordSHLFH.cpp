/*
 * Writes the heights of two step bevels as one right;left record: the line is appended to the raw
 * line, decoded into the fields, and a copy of the record goes into the packet.
 */
#include "NDcsRecordSHLFH.h"

#include <cstdio>

#include "NDcsPacket.h"
#include "NStepBevel.h"

namespace
{
std::string HeightText(const NJob::NStepBevel* bevel)
{
    // The bevel must not be null; a height of 2.5 gives "2.50".
    char text[64];
    std::snprintf(text, sizeof(text), "%0.2f", bevel->HeightAll.GetValue());
    return text;
}
} // namespace

NDcsRecordSHLFH::NDcsRecordSHLFH(const std::string& line, bool singleValueForBoth)
    : NDcsRecordChiral(line, singleValueForBoth), mCurrentRecord(nullptr)
{
}

NDcsRecordSHLFH::~NDcsRecordSHLFH() = default;

void NDcsRecordSHLFH::Parse(NDcsPacket* packet, const NJob::NStepBevel* right, const NJob::NStepBevel* left)
{
    const std::string line = FormatRecord(HeightText(right), HeightText(left));
    mRawLine += line;
    DecodeLine(line);
    packet->addRecord(PlainCopy());
}
