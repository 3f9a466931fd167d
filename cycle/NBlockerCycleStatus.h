#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "NBoolParam.h"
#include "NCycleStatus.h"
#include "NIntParam.h"
#include "NObserver.h"
#include "NStringParam.h"
#include "NUIBoolParam.h"
#include "NUIButtonParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NDcsConnectionToHost;
class NDcsConnectionToLocalFile;
class NPreferences;

namespace NJob
{
class NTray;
}

// Texts of the blocker's status (button labels).
class NBlockerCycleStatus_Language : public NUtils::NWLanguageDefinition
{
public:
    NBlockerCycleStatus_Language();
    void DefineText() override;
};

// The blocker's cycle status: besides the generic status, the calibration
// requests, the active eye and the production page's job buttons, the tray and
// the three DCS job sources (saved files, host over the serial line, host over
// Ethernet) that the host connection and the job download fill.
class NBlockerCycleStatus : public NCycleStatus, public NObserver, public NUtils::NWLanguage
{
public:
    explicit NBlockerCycleStatus(NPreferences* preferences);
    ~NBlockerCycleStatus() override;

    // The lens-type button follows the type of the active eye's lens.
    void UpdateObserver(NObservable* source, void* data) override;

    // A copy of the running state's name, used as log source by one-off states.
    std::string GetLogSource();

    // A reset must run before production or calibration. Cycle thread only.
    bool mResetDue;
    bool mMenuEnabled;
    NPreferences* mPreferences;

    NUIBoolParam CameraCalibration;
    NUIBoolParam CalibrateAlignment;
    NUIBoolParam DistanceCalibration;
    NUIBoolParam ChuckCalibration;
    NUIBoolParam CalibrateOverlay;
    // The active eye as a character code: 82 ('R') right, 76 ('L') left.
    NIntParam ActiveEye;
    NUIButtonParam ActiveEyeBtn;
    NUIButtonParam ActuveLTypeBtn;
    NUIBoolParam CurrentJobProtection;
    NUIBoolParam UseHostCalc;

    NJob::NTray* mTray;
    std::shared_ptr<NDcsConnectionToLocalFile> mLocalJobSource;

    // The lab host links: over the serial line (first) and over Ethernet (second). The
    // cycle thread and the panel's setter threads set, drop and use them: each user
    // takes its own copy, which keeps the link alive for as long as it holds it.
    std::shared_ptr<NDcsConnectionToHost> GetHostConnection(bool ethernet) const;
    void SetHostConnection(bool ethernet, std::shared_ptr<NDcsConnectionToHost> connection);

    NBoolParam LensFinished;
    NStringParam RemoteSupportStatusString;
    NIntParam RemoteSupportStatus;

private:
    mutable std::mutex mHostConnectionsLock;
    std::shared_ptr<NDcsConnectionToHost> mFirstHostConnection;
    std::shared_ptr<NDcsConnectionToHost> mSecondHostConnection;
};
