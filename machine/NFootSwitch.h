#pragma once

#include <atomic>
#include <string>

#include "NBoolParam.h"
#include "NObserver.h"
#include "NPart.h"
#include "NThreadNew.h"
#include "NUIBoolParam.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

#include "data/DataGroup.h"

class NBlockChuck;

// Texts of the foot switch.
class NFootSwitch_Language : public NUtils::NWLanguageDefinition
{
public:
    NFootSwitch_Language();
    void DefineText() override;
};

// The foot switch with which the operator advances the blocking instead of a
// panel button. A press reaches the production page as "ShouldAdvanceJob" turning
// true, within one pass of the part's thread (500 ms). The I/O controller keeps a
// press, however short, as its state "PRESSED" until it is asked to clear it, so a
// press shorter than the controller's publication period still arrives. Its values
// form the group "footSwitch". The part has no commands.
class NFootSwitch : public NUtils::NWLanguage, public NPart, public DataGroup, public NObserver, public NThreadNew
{
public:
    // The chuck is the machine's; not owned.
    NFootSwitch(NBlockChuck* chuck, const std::string& revision);
    ~NFootSwitch() override;

    // Notices a press: the pedal going down, or the controller's kept press.
    void UpdateObserver(NObservable* subject, void* data) override;
    // The thread: passes a press on, then lets the controller forget a press kept
    // for a pedal already up, once a pass.
    void Execute() override;

    NUIStringParam mCurrentState;
    NUIStringParam mRequestedState;
    NUIBoolParam mIsPressed;
    // The press event the production page observes and resets.
    NBoolParam mShouldAdvanceJob;

protected:
    // One pass of the thread, every 500 ms.
    virtual void Pass();
    // Asks the I/O controller to forget the press it keeps.
    virtual void ClearKeptPress();

private:
    // One press is passed on once, whichever of its two signs arrives first.
    void NoticePress();

    NBlockChuck* mChuck;
    std::atomic<bool> mPressed;
    // Cleared by a noticed press, set again once the pedal is up or the controller
    // reports the press cleared.
    std::atomic<bool> mArmed;
    // The controller's last reported state, seen on the thread that stores it.
    std::string mLastState;
};
