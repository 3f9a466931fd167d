#pragma once

#include <cstdint>
#include <string>

#include "NDcsConnection.h"

class NDcsDrillDatabase;
class NDcsFrameDatabase;
class NDcsInterpreter;
class NDcsPacket;
namespace NJob
{
class NTray;
}

// The blocker as a DCS device of a lab host: initialisation, job download into the
// tray (with the stores' frame and drill data merged and copies kept in "temp")
// and job upload.
class NDcsConnectionToHost : public NDcsConnection
{
public:
    NDcsConnectionToHost(const NDcsEnvironment& environment, NDcsOptions* options);
    ~NDcsConnectionToHost() override;

    void UpdateObserver(NObservable* subject, void* data) override;

    // Whether the link to the host can carry an exchange now: never once it is out of step.
    bool IsReady();
    void InitializeIfNeeded();
    // The job number goes through the job-file path check before anything is sent.
    void DownloadJob(const std::string& jobNumber, NJob::NTray* tray, NDcsFrameDatabase* frames,
                     NDcsDrillDatabase* drills, NDcsInterpreter* interpreter, bool keepCopy, std::string folder);
    // Refuses, before anything is sent, a job number that fails the job-name check.
    void SendJobPacket(std::string jobNumber, NDcsPacket* packet);

    int32_t GetTraceFormat() const { return mTraceFormat; }

private:
    // The STATUS record's first value must read 0.
    void CheckStatus(const NDcsPacket& reply) const;
    std::string RequestText() const;

    int32_t mTraceFormat;
};
