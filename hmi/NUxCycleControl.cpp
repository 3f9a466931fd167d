/*
 * Builds a block of cycle buttons, progress and alarms, and runs a thread that moves the cycle's
 * elapsed time on. The constructor binds the fields to the status parameters, copies them into the
 * widget, builds the commands and starts the ticker last. TimeThread calls AdvanceTime once per
 * period; the times it sets come back through UpdateObserver, which turns them into the progress
 * value. Without a status nothing ticks or is observed, and the fields are placed once with fixed
 * values. The destructor has to stop the thread before anything the thread uses goes away.
 */
#include "NUxCycleControl.h"

#include <algorithm>
#include <initializer_list>

#include "NBlockerCycleStatus.h"
#include "NUxFields.h"

using NUxFields::Place;

namespace
{
using NUxFields::Flag;
using NUxFields::Text;
// The command text serves both as the label and as the value written to the URI, so changing it
// changes what the receiver gets. The touched icon is also shown while the command is running.
UxCommand Button(const std::string& command, const std::string& uri, const std::string& normal,
                 const std::string& touched, const std::string& disabled)
{
    UxCommand button;
    button.commandType = UxCommandType::SET_VALUE;
    button.__set_label(Text(command));
    button.__set_valueData(Text(command));
    button.__set_value_URI(uri);
    button.__set_iconNormal(Text(normal));
    button.__set_iconTouched(Text(touched));
    button.__set_iconRunning(Text(touched));
    button.__set_iconDisabled(Text(disabled));
    return button;
}
} // namespace

NUxCycleControl::NUxCycleControl(NBlockerCycleStatus* status, std::string base, std::string commandUri,
                                 std::chrono::milliseconds period)
    : mStop(false), mPeriod(period), mStatus(status), mBaseURI(std::move(base)), mCommandURI(std::move(commandUri))
{
    // The kind's own default lies far below 0: the block starts at no progress.
    mProgress.SetValue(0.0);
    // The flags get their value and name before a binding is made on them, since the binding reads
    // its parameter.
    HideRecut.Init(true, "HideRecut");
    mHideRecutBinding = std::make_unique<NUxBool>(&HideRecut, mBaseURI + "_CYCLE_RECUT_ALARM");
    HideError.Init(true, "HideError");
    mHideErrorBinding = std::make_unique<NUxBool>(&HideError, mBaseURI + "_CYCLE_ERROR_ALARM");
    PauseBtnVisible.Init(false, "PauseBtnVisible");
    ResumeBtnVisible.Init(true, "ResumeBtnVisible");

    const std::string block = mBaseURI + "_";
    // The member is assigned from a temporary binding and, as copies do, binds itself to the same
    // parameter, so it lives on when the temporary goes.
    mPauseVisible = NUxBool(&PauseBtnVisible, block + "CYCLE_PAUSE_BTN_VIS");
    mResumeVisible = NUxBool(&ResumeBtnVisible, block + "CYCLE_PAUSE_BTN_VIS");
    if (mStatus != nullptr)
    {
        mCanBeStopped = NUxBool(&mStatus->CanBeStopped, block + "CYCLE_STOP");
        mCanBeStarted = NUxBool(&mStatus->CanBeStarted, block + "CYCLE_START");
        mCanBeResumed = NUxBool(&mStatus->CanBeResumed, block + "CYCLE_RESUME");
        mPauseActive = NUxBool(&mStatus->PauseModeActive, block + "PAUSE_ACTIVE");
        mProgressBinding = NUxDouble(&mProgress, block + "CYCLE_PROGRESS");
        mErrorText = NUxString(&mStatus->CycleControlErrorText, block + "CYCLE_ERROR");
        // Shown only: the cycle alone says what it can do.
        for (const NParam* shown : std::initializer_list<const NParam*>{
                 &mStatus->CanBeStopped, &mStatus->CanBeStarted, &mStatus->CanBeResumed, &mStatus->PauseModeActive,
                 &mStatus->CycleControlErrorText, &mProgress, &PauseBtnVisible, &ResumeBtnVisible})
            HmiToParamBroker::GetInstance()->KeepFromPanel(shown);
        // The progress follows the elapsed time too, so that it moves while a
        // cycle runs and not only when the estimate changes.
        mStatus->EstimatedCycleTime.AddObserver(this, OBSERVER_TYPE_ALL);
        mStatus->ElapsedTime.AddObserver(this, OBSERVER_TYPE_ALL);

        UxCycleAlarm warning;
        warning.type = ALARM_TYPE::ALARM_WARNING;
        warning.acknowledged = mHideRecutBinding->Fields().currentValue;
        warning.message = Text("Recut");
        UxCycleAlarm error;
        error.type = ALARM_TYPE::ALARM_ERROR;
        error.acknowledged = mHideErrorBinding->Fields().currentValue;
        // The message takes over the error text's field and then only its text is replaced, so the
        // alarm first reads "Error".
        error.message = mErrorText.Fields().currentValue;
        error.message.value = "Error";
        warningAlarm = warning;
        errorAlarm = error;
    }
    else
    {
        // There are no parameters to bind here, so the fields are filled directly and keep these
        // values.
        Place(mCanBeStopped.currentValue, false, block + "CYCLE_STOP");
        Place(mCanBeStarted.currentValue, false, block + "CYCLE_START");
        Place(mCanBeResumed.currentValue, false, block + "CYCLE_RESUME");
        Place(mPauseVisible.currentValue, false, block + "CYCLE_PAUSE_VIS");
        Place(mResumeVisible.currentValue, true, block + "CYCLE_RESUME_VIS");
        Place(mName.currentValue, std::string(), block + "CYCLE_NAME");
        Place(mStatusText.currentValue, std::string(), block + "CYCLE_STATUS");
        Place(mElapsed.currentValue, 0, block + "CYCLE_ELAPSED_TIME");
        Place(mEstimated.currentValue, 0, block + "CYCLE_ESTIMATED_TIME");
        Place(mProgressBinding.currentValue, 0.0, block + "CYCLE_PROGRESS");
    }

    // The cycle and the ticker change the bound fields on their threads: each is
    // copied whole under its binding's lock, and the ticker starts once the control
    // is complete.
    __set_processName(mName.Fields().currentValue);
    __set_processStatus(mStatusText.Fields().currentValue);
    __set_elapsedTimeSec(mElapsed.Fields().currentValue);
    __set_estimatedTotalTimeSec(mEstimated.Fields().currentValue);
    __set_progressPercent(mProgressBinding.Fields().currentValue);
    // Must follow the binding or placing above, because the buttons copy the current fields of
    // those members.
    BuildCommands(mStatus != nullptr);
    __isset.commands = true;
    __isset.warningAlarm = true;
    __isset.errorAlarm = true;
    // The stop flag is passed with std::ref because std::thread copies its arguments and an atomic
    // cannot be copied.
    if (mStatus != nullptr)
        mTicker = std::make_unique<std::thread>(TimeThread, this, std::ref(mStop));
}

NUxCycleControl::~NUxCycleControl()
{
    {
        // Setting the flag under the ticker's lock keeps it from falling between the ticker's
        // check and its wait. The wake-up would then be lost and the join could last a whole
        // period.
        std::lock_guard<std::mutex> lock(mTickerLock);
        mStop.store(true, std::memory_order_release);
    }
    mTickerWake.notify_all();
    // Once joined, no AdvanceTime is under way, so the status and the members are no longer used
    // from that thread.
    if (mTicker)
        mTicker->join();
    if (mStatus != nullptr)
    {
        // The status is not owned and outlives this object's registration, so both observers are
        // taken off before the members go. The member bindings are declared after the parameters
        // they observe and are therefore destroyed first.
        mStatus->EstimatedCycleTime.RemoveObserver(this);
        mStatus->ElapsedTime.RemoveObserver(this);
    }
}

void NUxCycleControl::BuildCommands(bool withStatus)
{
    UxCommand start =
        Button("CYCLE_START", mCommandURI, withStatus ? "file://icons/start_act.svg" : "file://icons/start.svg",
               "file://icons/start.svg", "file://icons/start_dis.svg");
    start.__set_visible(Flag(true));
    start.__set_disable(mCanBeStarted.currentValue);
    // Sent disabled at first; from then on it follows "CanBeStarted".
    if (withStatus)
        start.disable.value = true;

    UxCommand pause = Button("CYCLE_PAUSE", mCommandURI, "file://icons/pause_dis.svg", "file://icons/pause.svg",
                             "file://icons/pause_dis.svg");
    // The pause and resume buttons take their visibility from separate flags, which start opposed:
    // pause hidden, resume shown.
    pause.__set_visible(mPauseVisible.currentValue);
    pause.__set_running(mPauseActive.currentValue);

    UxCommand resume =
        Button("CYCLE_RESUME", mCommandURI, withStatus ? "file://icons/resume_act.svg" : "file://icons/pause.svg",
               "file://icons/pause.svg", "file://icons/pause_dis.svg");
    resume.__set_visible(mResumeVisible.currentValue);
    resume.__set_disable(mCanBeResumed.currentValue);

    UxCommand stop =
        Button("CYCLE_STOP", mCommandURI, withStatus ? "file://icons/stop_act.svg" : "file://icons/stop.svg",
               "file://icons/stop.svg", "file://icons/stop_dis.svg");
    stop.__set_visible(Flag(true));
    stop.__set_disable(mCanBeStopped.currentValue);

    // The panel receives the buttons in this order, and the whole list is replaced at once.
    commands = {start, pause, resume, stop};
}

void NUxCycleControl::UpdateObserver(NObservable* source, void*)
{
    // Other sources do not affect the progress. Whichever of the two times changed, both are read
    // again.
    if (mStatus == nullptr || (source != &mStatus->EstimatedCycleTime && source != &mStatus->ElapsedTime))
        return;
    const int estimated = mStatus->EstimatedCycleTime.GetValue();
    const int elapsed = mStatus->ElapsedTime.GetValue();
    double progress = 0.0;
    // A zero estimate would divide by zero, so it gives progress 0. Converting to double first
    // avoids integer division and overflow: 30 of 120 gives 25.0, while 130 of 120 gives about
    // 108.3 and is held at 100.0.
    if (estimated != 0 && elapsed != 0)
        progress = std::clamp(static_cast<double>(elapsed) * 100.0 / static_cast<double>(estimated), 0.0, 100.0);
    mProgress.SetValue(progress);
}

void NUxCycleControl::AdvanceTime()
{
    if (mStatus == nullptr)
        return;
    const int estimated = mStatus->EstimatedCycleTime.GetValue();
    // No estimate means no running time: the elapsed time is reset on each pass until an estimate
    // appears.
    if (estimated == 0)
    {
        mStatus->ElapsedTime.SetValue(0);
        return;
    }
    // In the pause phase the elapsed time stands still, but the comparison below is still made.
    if (mStatus->CycleState.GetValue() != "PAUSE_PHASE")
        mStatus->ElapsedTime.SetValue(mStatus->ElapsedTime.GetValue() + 1);
    // Strictly less, so reaching the estimate is not yet running past it. With an estimate of 10,
    // elapsed 10 keeps it; the next pass makes 11 and sets the estimate to 0, and the pass after
    // that resets the elapsed time to 0.
    if (mStatus->EstimatedCycleTime.GetValue() < mStatus->ElapsedTime.GetValue())
        mStatus->EstimatedCycleTime.SetValue(0);
}

void NUxCycleControl::TimeThread(NUxCycleControl* control, std::atomic<bool>& stop)
{
    // A pass comes one period after the last, so the first second counts as 1.
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(control->mTickerLock);
            // Returns true only when stop is set, so a spurious wake-up goes on waiting and a
            // timeout leads to the next pass. A stop set during AdvanceTime is seen at once,
            // because the condition is checked before waiting.
            if (control->mTickerWake.wait_for(lock, control->mPeriod,
                                              [&stop] { return stop.load(std::memory_order_acquire); }))
                return;
        }
        // Runs outside the lock, so the destructor can set the flag while a pass is under way.
        control->AdvanceTime();
    }
}
