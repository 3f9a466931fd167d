#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "NBoolParam.h"
#include "NPart.h"
#include "NThreadNew.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

#include "data/DataGroup.h"

class NPartCommand;

// Texts of the light.
class NLight_Language : public NUtils::NWLanguageDefinition
{
public:
    NLight_Language();
    void DefineText() override;
};

// The machine's lamp, switched by the I/O controller with an intensity in percent.
// The part keeps the intensity and the inactivity time-out in "light_settings.xml",
// offers turn on and turn off, and runs a thread that switches the light off while
// the machine is inactive and on again at the next value change from the panel.
// Its values form the group "light".
class NLight : public NUtils::NWLanguage, public NPart, public NThreadNew, public DataGroup
{
public:
    // The tick (NThread::GetTickMs) at which the panel's last value change was applied.
    using PanelActivityTick = std::function<std::uint64_t()>;

    // Loads the stored settings; the thread starts only with Resume. The inactivity
    // parameter (true while the machine counts as inactive) is the machine's; not
    // owned. Without a panel activity tick the light never sees panel activity.
    NLight(const std::string& revision, NBoolParam* inactivity, PanelActivityTick lastPanelMessageTick);
    ~NLight() override;

    // Derives whether the light is on from the state the I/O controller reports.
    bool SlowUpdate(bool) override;
    // The thread: one pass every 100 ms.
    void Execute() override;

    // Set while the cycle sits in its ready state; the thread switches only then.
    void SetAutomaticSwitching(bool on) { mAutomaticSwitching = on; }
    bool IsAutomaticSwitching() const { return mAutomaticSwitching; }

    NPartCommand* GetTurnOnCommand() const { return mTurnOnCommand; }
    NPartCommand* GetTurnOffCommand() const { return mTurnOffCommand; }

    // The tick of the last turn-off command.
    std::uint64_t GetOffTick() const { return mOffTick; }
    void MarkTurnedOff();

    // Inactivity time in seconds; the machine links its own inactivity time to it.
    NUIIntParam mLightTimeout;
    NUIIntParam mOpenTime;
    NUIIntParam mCloseTime;
    NUIStringParam mCurrentState;
    NUIStringParam mRequestedState;
    // Brightness in percent.
    NUIDoubleParam mIntensity;
    // The end state of the two commands.
    NUIBoolParam mIsOn;

protected:
    void InstallCommands(NPartCommand* turnOn, NPartCommand* turnOff);

private:
    std::atomic<std::uint64_t> mOffTick;
    NBoolParam* mInactivity;
    PanelActivityTick mLastPanelMessageTick;
    NPartCommand* mTurnOnCommand;
    NPartCommand* mTurnOffCommand;
    std::atomic<bool> mAutomaticSwitching;
};
