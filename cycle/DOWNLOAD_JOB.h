#pragma once

#include <map>
#include <string>

#include "NBlockerCycleState.h"
#include "NWException.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class DOWNLOAD_JOB_Language : public NUtils::NWLanguageDefinition
{
public:
    DOWNLOAD_JOB_Language();
    void DefineText() override;
};

namespace NJob
{
class NLens;
}

namespace NBlockerCycleStates
{
// Fetches one job into the tray: from the lab host over the serial line, else over
// Ethernet, else from the saved job file, then prepares it for blocking. A job that
// no source delivers, and a job whose DCS status is an error, end on the
// production screen with the reason.
class DOWNLOAD_JOB : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    DOWNLOAD_JOB(NBlockerCycleStatus* status, NMachine* machine, std::string jobNumber);
    ~DOWNLOAD_JOB() override;

    void ExecuteState() override;
    NCycleState* HandleError(std::string text) override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    void DownloadJob();
    // Clears both lenses after an invalid job; the right eye becomes active.
    void HandleTraceError();
    void PostDownloadSteps();
    void CheckDrillRecords();
    void SyncLTypeFields(NJob::NLens* lens);

    std::string mJobNumber;
    std::map<unsigned int, std::string> mStatusCodes;

private:
    void ReadLocalJobFile();
    // A source that delivered the job but whose job file could not be written ends
    // the download with that reason.
    void ThrowIfNotStored(const NUtils::NWException& e);
    // The right-left pairs whose link is decided after a download.
    void DecideLinks();
};
} // namespace NBlockerCycleStates
