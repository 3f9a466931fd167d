/*
 * Holds the values that the blocker's cycle states share, among them the menu and reset flags, the
 * active eye, the button labels and the two host connections. The constructor gives the parameters
 * their names and starting values. Host connections are exchanged as shared pointers under one
 * mutex, and UpdateObserver keeps the lens type button in step with the active eye's lens.
 */
#include "NBlockerCycleStatus.h"

#include <climits>
#include <cstdio>

#include "NTray.h"

namespace
{
const NUtils::NWClassID& Owner()
{
    return NUtils::TextOwner<NBlockerCycleStatus_Language>("VQX", "NBlockerCycleStatus");
}
} // namespace

NBlockerCycleStatus_Language::NBlockerCycleStatus_Language() : NWLanguageDefinition("VQX", "NBlockerCycleStatus") {}

void NBlockerCycleStatus_Language::DefineText()
{
    SetText("SV", "Single Vision");
    SetText("BF", "Bifocal");
    SetText("PR", "Progressive");
    SetText("CHANGE_EYE", "Change Eye");
}

// The text owner goes to the base class first, because the body already asks for translated
// labels.
NBlockerCycleStatus::NBlockerCycleStatus(NPreferences* preferences)
    : NWLanguage(Owner()), mResetDue(false), mMenuEnabled(false), mPreferences(preferences), mTray(nullptr)
{
    CameraCalibration.Init(false, "CameraCalibration");
    CalibrateAlignment.Init(false, "CalibrateAlignment");
    DistanceCalibration.Init(false, "DistanceCalibration");
    ChuckCalibration.Init(false, "ChuckCalibration");
    CalibrateOverlay.Init(false, "CalibrateOverlay");
    // The right eye is active at the start. The range 0 to 100 covers both character codes that
    // UpdateObserver compares with, 'R' as 82 and 'L' as 76.
    ActiveEye.Init('R', 0, 100, "(none)");
    ActiveEyeBtn.SetName("ActiveEyeBtn");
    ActiveEyeBtn.SetUILabel(GetTranslatedText("CHANGE_EYE").GetText());
    ActuveLTypeBtn.SetName("ActuveLTypeBtn");
    ActuveLTypeBtn.SetUILabel(GetTranslatedText("SV").GetText());
    CurrentJobProtection.Init(false, "CurrentJobProtection");
    CurrentJobProtection.SetUILabel("Protection Status");
    UseHostCalc.Init(true, "UseHostCalc");
    UseHostCalc.SetUILabel("Use Host Calc");
    LensFinished.Init(false, "LensFinished");
    RemoteSupportStatusString.Init("", "RemoteSupportStatusString");
    RemoteSupportStatus.Init(0, 0, INT_MAX, "RemoteSupportStatus");
}

NBlockerCycleStatus::~NBlockerCycleStatus() = default;

std::shared_ptr<NDcsConnectionToHost> NBlockerCycleStatus::GetHostConnection(bool ethernet) const
{
    // The copy is made under the lock and shares ownership, so the caller's link stays alive even
    // if SetHostConnection replaces it meanwhile.
    std::lock_guard<std::mutex> lock(mHostConnectionsLock);
    return ethernet ? mSecondHostConnection : mFirstHostConnection;
}

void NBlockerCycleStatus::SetHostConnection(bool ethernet, std::shared_ptr<NDcsConnectionToHost> connection)
{
    // The swap leaves the old link in the by-value parameter, which is destroyed after the local
    // lock guard.
    std::lock_guard<std::mutex> lock(mHostConnectionsLock);
    // The link dropped here ends once its last user lets go of its copy, outside the lock.
    (ethernet ? mSecondHostConnection : mFirstHostConnection).swap(connection);
}

void NBlockerCycleStatus::UpdateObserver(NObservable* source, void*)
{
    if (mTray == nullptr)
        return;
    NUIListParam* types = nullptr;
    // Only the active eye's lens counts: a type change on the left lens while 'R' is active leaves
    // the label alone.
    if (source == &mTray->RightLens.DCSLType && ActiveEye.GetValue() == 'R')
        types = &mTray->RightLens.DCSLType;
    else if (source == &mTray->LeftLens.DCSLType && ActiveEye.GetValue() == 'L')
        types = &mTray->LeftLens.DCSLType;
    if (types == nullptr)
        return;
    std::printf("Set LTypeUILabel\n");
    // Ids 1, 2 and 4 have a label; with another id, such as 3, the button keeps its previous text.
    switch (types->GetId())
    {
    case 1:
        ActuveLTypeBtn.SetUILabel(GetTranslatedText("SV").GetText());
        break;
    case 2:
        ActuveLTypeBtn.SetUILabel(GetTranslatedText("BF").GetText());
        break;
    case 4:
        ActuveLTypeBtn.SetUILabel(GetTranslatedText("PR").GetText());
        break;
    default:
        break;
    }
}

std::string NBlockerCycleStatus::GetLogSource()
{
    return CycleState.GetValue();
}
