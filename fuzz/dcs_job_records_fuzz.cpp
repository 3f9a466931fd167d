// A job from outside (a job file in record form, or the records of a received
// packet) read through every record reader into a job: traces, edge styles,
// drills, side drills, bevel and shelf positions, edge angles and their segments,
// lens types, index and status.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../dcs/tests/DcsJobSupport.h"
#include "NDcsPacket.h"
#include "NLog.h"
#include "NWException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NLog::mMinLogLevel = -1;
    NDcsPacket packet;
    packet.DecodePacket(std::string(reinterpret_cast<const char*>(data), size));
    DcsTest::Job job;
    try
    {
        DcsTest::ReadJob(packet, job);
    }
    catch (const NUtils::NWException&)
    {
        // Structural faults (more values than points, a count above the cap, a
        // truncated binary text, overlapping edge-angle segments) end the read.
    }
    return 0;
}
