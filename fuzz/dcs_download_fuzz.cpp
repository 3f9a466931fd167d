// A job from a lab host or a job file, downloaded into the tray as the cycle
// does: the bytes as a link delivers them (every framed packet they hold) and as
// a job file in record form. Each tray that a download leaves is written back
// into a packet, as the production page saves it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "NDcsPacket.h"
#include "NDcsParser.h"
#include "NInputStream.h"
#include "NLog.h"
#include "NStreamTransfer.h"
#include "NTray.h"
#include "NWException.h"

namespace
{
void DownloadAndUpload(NJob::NTray& tray, const NDcsPacket& packet)
{
    tray.ClearData(true);
    try
    {
        packet.Parse(&tray, nullptr);
    }
    catch (const NUtils::NWException&)
    {
        // A record the job refuses ends the download; what was read stays.
    }
    for (bool reduced : {false, true})
    {
        NDcsPacket upload;
        NDcsParser(&upload, 4).Parse(tray, reduced);
        upload.ToFrame();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NLog::mMinLogLevel = -1;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The tray is built once at start-up and reused for every job.
    static NJob::NTray tray;

    auto stream = std::make_shared<NUtils::NInputStream>();
    NUtils::PutIntoStream(*stream, bytes.data(), bytes.size());
    try
    {
        for (;;)
        {
            NDcsPacket packet;
            packet.RecvPacket(stream);
            DownloadAndUpload(tray, packet);
        }
    }
    catch (const NUtils::NWException&)
    {
        // The stream ran out of packets.
    }

    NDcsPacket file;
    file.DecodePacket(bytes);
    DownloadAndUpload(tray, file);
    return 0;
}
