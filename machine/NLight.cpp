/*
 * Keeps the light's settings and runs the thread that switches it automatically. Each pass
 * compares the tick of the panel's last change with the one seen before: without a new change an
 * inactive machine's lit lamp goes off, and a new change brings a dark lamp back on. The thread
 * acts through the two commands a variant hands to InstallCommands and judges the lamp by mIsOn,
 * which SlowUpdate derives from mCurrentState.
 */
#include "NLight.h"

#include <chrono>
#include <thread>

#include "NPartCommand.h"
#include "NSetupAddress.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NThread.h"
#include "NWClassID.h"

NLight_Language::NLight_Language() : NWLanguageDefinition("VQX", "NLight") {}

void NLight_Language::DefineText()
{
    SetText("TITLE", "Light");
    SetText("REVISION", "Rev.");
    SetText("IS_ON", "Is On");
    SetText("LIGHT_%", "Intensity %");
    SetText("LIGHT_TIMEOUT", "Timeout Sec");
    SetText("CURR_STATE", "Current State");
    SetText("REQ_STATE", "Requested State");
    SetText("COMMAND_TURNON", "On");
    SetText("COMMAND_TURNOFF", "Off");
    SetText("TIMEOUT_TURN_ON", "Timeout turning on");
    SetText("TIMEOUT_TURN_OFF", "Timeout turning off");
    SetText("ERROR_TURN_ON", "error turning on");
    SetText("ERROR_TURN_OFF", "error turning off");
}

namespace
{
const NUtils::NWClassID& Owner()
{
    return NUtils::TextOwner<NLight_Language>("VQX", "NLight");
}

const auto kPassPause = std::chrono::milliseconds(100);
// A light switched off stays off for panel activity within this time.
const std::uint64_t kOffHoldMs = 1000;
} // namespace

NLight::NLight(const std::string& revision, NBoolParam* inactivity, PanelActivityTick lastPanelMessageTick)
    : NWLanguage(Owner()), NPart("LIGHT", NUtils::NWStringID(&Owner(), "TITLE"), revision, true), NThreadNew("NLight"),
      DataGroup("light"), mOffTick(0), mInactivity(inactivity), mLastPanelMessageTick(std::move(lastPanelMessageTick)),
      mTurnOnCommand(nullptr), mTurnOffCommand(nullptr), mAutomaticSwitching(false)
{
    mLightTimeout.Init(120, 0, 360, "Timeout_Seconds");
    mCurrentState.Init("OFF", "_currentState");
    mRequestedState.Init("OFF", "_requestedState");
    mIntensity.Init(100, 0, 100, "Intensity");
    mIsOn.Init(false, "");

    AddStatus("REVISION", &mRevision);
    AddStatus("IS_ON", &mIsOn);
    AddStatus("LIGHT_%", &mIntensity);
    AddStatus("LIGHT_TIMEOUT", &mLightTimeout);
    AddStatus("CURR_STATE", &mCurrentState);
    AddStatus("REQ_STATE", &mRequestedState);

    // The defaults are set and both parameters registered before Load, so the stored values
    // replace the defaults.
    NSetupAddress address("light_settings.xml:/");
    NSetupSystem::Add(&address, &mIntensity);
    NSetupSystem::Add(&address, &mLightTimeout);
    NSetupFileCheck::Load(&address);
    // A stored 0 would give a lamp that never lights.
    if (mIntensity.GetValue() == 0)
        mIntensity.SetValue(30);
}

NLight::~NLight()
{
    StopAndJoin();
    NSetupAddress address("light_settings.xml:/");
    NSetupSystem::Remove(&address, &mIntensity);
    NSetupSystem::Remove(&address, &mLightTimeout);
}

bool NLight::SlowUpdate(bool)
{
    // A state other than these three leaves mIsOn as it was, so an intermediate report does not
    // flip it.
    const std::string state = mCurrentState.GetValue();
    if (state == "OFF" || state == "ERROR")
        mIsOn.SetValue(false);
    else if (state == "ON")
        mIsOn.SetValue(true);
    return false;
}

void NLight::Execute()
{
    const auto panelTick = [this] { return mLastPanelMessageTick ? mLastPanelMessageTick() : 0; };
    // Starting from the current tick keeps a panel change made before the thread ran from
    // switching the light on.
    std::uint64_t lastSeen = panelTick();
    while (!mStopThread)
    {
        const std::uint64_t tick = panelTick();
        const bool inactive = mInactivity != nullptr && mInactivity->GetValue();
        if (mAutomaticSwitching)
        {
            try
            {
                // An unset tick function gives 0 on each pass, so only this turn-off branch is
                // ever taken. In the other branch, with mOffTick at 5000, a change at tick 6000 is
                // still ignored and one at 6001 turns the light on.
                if (tick == lastSeen)
                {
                    if (inactive && mIsOn.GetValue() && mTurnOffCommand != nullptr)
                        mTurnOffCommand->Do(true);
                }
                else if (mTurnOnCommand != nullptr && !mIsOn.GetValue() && !inactive && mOffTick + kOffHoldMs < tick)
                {
                    mTurnOnCommand->Do(true);
                }
            }
            catch (...)
            {
                // The command has logged its failure; the next pass tries again.
            }
            // Moves on only in automatic mode: a panel change made while that was off still counts
            // as new on the first pass after it is enabled.
            lastSeen = tick;
        }
        std::this_thread::sleep_for(kPassPause);
    }
}

void NLight::MarkTurnedOff()
{
    mOffTick = NThread::GetTickMs();
}

void NLight::InstallCommands(NPartCommand* turnOn, NPartCommand* turnOff)
{
    mTurnOnCommand = turnOn;
    mTurnOffCommand = turnOff;
    InstallCommand(turnOn, &mIsOn);
    InstallCommand(turnOff, &mIsOn);
}
