// Bytes from a DCS link: every packet they hold is received, checked, regenerated,
// and its binary trace texts decoded in each format. The same bytes are also read
// as a job file in record form.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "NDcsBinaryTrace.h"
#include "NDcsPacket.h"
#include "NInputStream.h"
#include "NLog.h"
#include "NStreamTransfer.h"
#include "NWException.h"

namespace
{
void Exercise(NDcsPacket& packet)
{
    packet.IsValid();
    packet.ToFrame();
    NDcsBinaryTrace decoder;
    for (std::size_t i = 0; i < packet.GetRecordCount(); ++i)
    {
        const NDcsRecord* record = packet.GetRecord(i);
        const std::string text = record->GetBinaryValue();
        for (int format = 2; format <= 4; ++format)
        {
            try
            {
                decoder.Decode(text, format, 400);
            }
            catch (const NUtils::NWException&)
            {
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NLog::mMinLogLevel = -1;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    auto stream = std::make_shared<NUtils::NInputStream>();
    NUtils::PutIntoStream(*stream, bytes.data(), bytes.size());
    try
    {
        for (;;)
        {
            NDcsPacket packet;
            packet.RecvPacket(stream);
            Exercise(packet);
        }
    }
    catch (const NUtils::NWException&)
    {
        // The stream ran out of packets.
    }

    NDcsPacket file;
    file.DecodePacket(bytes);
    Exercise(file);
    return 0;
}
