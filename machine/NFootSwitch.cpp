/*
 * Turns two signs of a pedal press, the live mIsPressed and the controller's kept state, into one
 * advance event. UpdateObserver records a press as parameters change; the part's thread picks it
 * up in Pass, raises mShouldAdvanceJob and asks for a kept press to be cleared. mArmed lets the
 * first sign through and holds back the second until a release or a cleared state arms it again.
 */
#include "NFootSwitch.h"

#include <chrono>
#include <thread>

#include "NWClassID.h"

NFootSwitch_Language::NFootSwitch_Language() : NWLanguageDefinition("VQX", "NFootSwitch") {}

void NFootSwitch_Language::DefineText()
{
    SetText("TITLE", "Foot Switch");
    SetText("REVISION", "Rev.");
    SetText("IS_PRESSED", "Is Pressed");
    SetText("CURR_STATE", "Current State");
    SetText("REQ_STATE", "Requested State");
}

namespace
{
const NUtils::NWClassID& Owner()
{
    return NUtils::TextOwner<NFootSwitch_Language>("VQX", "NFootSwitch");
}

const auto kPassPause = std::chrono::milliseconds(500);
const char* const kPressed = "PRESSED";
const char* const kCleared = "CLEARED";
} // namespace

NFootSwitch::NFootSwitch(NBlockChuck* chuck, const std::string& revision)
    : NWLanguage(Owner()), NPart("FOOT_SWITCH", NUtils::NWStringID(&Owner(), "TITLE"), revision, true),
      DataGroup("footSwitch"), NThreadNew("FootSwitchThread"), mChuck(chuck), mPressed(false), mArmed(true),
      mLastState("READY")
{
    mCurrentState.Init("READY", "_currentState");
    mRequestedState.Init("READY", "_requestedState");
    mIsPressed.Init(false, "");
    mShouldAdvanceJob.Init(false, "ShouldAdvanceJob");

    AddStatus("REVISION", &mRevision);
    AddStatus("IS_PRESSED", &mIsPressed);
    AddStatus("CURR_STATE", &mCurrentState);
    AddStatus("REQ_STATE", &mRequestedState);

    mIsPressed.AddObserver(this);
    mCurrentState.AddObserver(this);
}

NFootSwitch::~NFootSwitch()
{
    // Pass uses the parameters, so the thread ends before they go. A derived class must stop it in
    // its own destructor too, while its overrides still exist.
    StopAndJoin();
    mIsPressed.RemoveObserver(this);
    mCurrentState.RemoveObserver(this);
}

void NFootSwitch::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &mIsPressed)
    {
        if (mIsPressed.GetValue())
            NoticePress();
        else
            mArmed = true;
        return;
    }
    if (subject != &mCurrentState)
        return;
    const std::string state = mCurrentState.GetValue();
    // A press kept from before the application saw the switch cleared is old: it
    // is cleared, not passed on.
    if (state == kPressed && mLastState == kCleared)
        NoticePress();
    else if (state == kCleared)
        mArmed = true;
    // Remembered for every state: CLEARED then PRESSED is a press, READY then PRESSED is not.
    mLastState = state;
}

void NFootSwitch::Execute()
{
    // The flag is looked at once a pass, so stopping can take about 500 ms.
    while (!mStopThread)
    {
        Pass();
        std::this_thread::sleep_for(kPassPause);
    }
}

void NFootSwitch::Pass()
{
    if (mPressed)
    {
        mShouldAdvanceJob.SetValue(true);
        mPressed = false;
    }
    // A kept press is left alone while the pedal is down; after that the request is repeated each
    // pass until the state is no longer PRESSED.
    if (mCurrentState.GetValue() == kPressed && !mIsPressed.GetValue())
        ClearKeptPress();
}

void NFootSwitch::ClearKeptPress()
{
    mRequestedState.SetValue(kCleared);
}

void NFootSwitch::NoticePress()
{
    // The exchange tests and clears in one step, so two signs arriving together on different
    // threads set mPressed once.
    if (mArmed.exchange(false))
        mPressed = true;
}
