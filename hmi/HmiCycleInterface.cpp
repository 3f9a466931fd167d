/*
 * Turns two texts shared with the panel, the current page and a command, into commands for the
 * blocker cycle. The constructor binds and observes both values and fills lookup tables from text
 * to screen, command, calibration flag and part command. A change then arrives in UpdateObserver,
 * which passes it to the page or the command handler; these look the text up and send the result
 * to the cycle. Handled command texts are set back to empty, which comes in as a further change
 * and is ignored. The lock covers only the remembered page, command and stop time and is released
 * before the cycle is called.
 */
#include "HmiCycleInterface.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NCycleState.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPart.h"
#include "NPartCommand.h"
#include "NProgram.h"
#include "NThread.h"
#include "NUserManagement.h"
#include "NUxGenerator.h"
#include "NWStringID.h"

namespace
{
// Negative on purpose: callers test for id >= 0, so a text without a command can never be sent as
// one.
constexpr int kNoCommand = -10000;
constexpr uint64_t kStopSpacingMs = 100;

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Without the flush, a line could sit in the buffer when the output goes to a pipe or file
    // instead of a terminal.
    std::fflush(stdout);
}
} // namespace

// The restart programs run in this order: sync writes cached file data to disk before the reboot
// is asked for. The last page starts as "cyclemessage", the same as the page value, so a first
// report of that page sends nothing.
HmiCycleInterface::HmiCycleInterface(NBlockerCycle* cycle)
    : mRestartPrograms{{"/usr/bin/sync"}, {"systemctl", "reboot"}}, mCycle(cycle), mLastPage("cyclemessage")
{
    CurrentPage.Init("cyclemessage", "CurrentPage");
    Command.Init("", "Command");
    // The bindings observe the values before the interface does: a command text
    // the panel writes reaches the binding first, so that the empty text the
    // interface then sets is a change the binding sends, and the next press of
    // the same button is a change on the panel again.
    NUxGenerator::ConvertString(&CurrentPage, "amqp://system");
    NUxGenerator::ConvertString(&Command, "amqp://system");
    CurrentPage.AddObserver(this, OBSERVER_TYPE_ALL);
    Command.AddObserver(this, OBSERVER_TYPE_ALL);

    mPageScreens = {{"production", SCREEN_PRODUCTION},          {"tool", SCREEN_TOOL},
                    {"calibration", SCREEN_CALIBRATION},        {"diagnostic", SCREEN_DIAGNOSTIC},
                    {"MAINTENANCE_SCREEN", SCREEN_MAINTENANCE}, {"home", SCREEN_HOME},
                    {"cyclemessage", SCREEN_CYCLE_MESSAGE}};
    mCycleCommands = {{"ShowScreen", ShowScreen},
                      {"DownloadJob", DownloadJob},
                      {"StartProcess", StartProcess},
                      {"StopProcess", StopProcess},
                      {"RunDiagnostics", RunDiagnostics},
                      {"StartCalibration", StartCalibration},
                      {"CleanPolsihWheel", CleanPolsihWheel},
                      {"MachineSetup", MachineSetup},
                      {"ExecutePartCommand", ExecutePartCommand}};
    // Without a cycle or its status the calibration table stays empty, and calibration texts then
    // match nothing. The entries point into the status object, which must live as long as this
    // interface.
    if (mCycle != nullptr && mCycle->mBlockerStatus != nullptr)
    {
        NBlockerCycleStatus* status = mCycle->mBlockerStatus;
        mCalibrations = {{"CAMERA_CALIBRATION", &status->CameraCalibration},
                         {"ALIGNMENT_CALIBRATION", &status->CalibrateAlignment},
                         {"DISTANCE_CALIBRATION", &status->DistanceCalibration},
                         {"CHUCK_CALIBRATION", &status->ChuckCalibration},
                         {"OVERLAY_ALIGN_CALIBRATION", &status->CalibrateOverlay}};
    }
    if (mCycle != nullptr && mCycle->mMachine != nullptr && mCycle->mMachine->mMachineParts != nullptr)
    {
        // When two give the same text the first one keeps it.
        for (NPart* part : mCycle->mMachine->mMachineParts->mParts)
        {
            for (NPartCommand* command : part->GetCommands())
                mPartCommands.emplace(PartCommandText(part->GetTitleId(), command->GetCommandId()), command);
        }
    }
}

HmiCycleInterface::~HmiCycleInterface()
{
    CurrentPage.RemoveObserver(this);
    Command.RemoveObserver(this);
}

// Builds the text by which the panel names a part's command. A title "Lamp 1" and a command id
// "Set:On" give "Lamp_1_Set_On". As spaces and colons both become underscores, different names can
// end up as the same text.
std::string HmiCycleInterface::PartCommandText(const NUtils::NWStringID& part, const NUtils::NWStringID& command)
{
    std::string text = part.ToString() + "_" + command.GetId();
    std::replace(text.begin(), text.end(), ' ', '_');
    std::replace(text.begin(), text.end(), ':', '_');
    return text;
}

int HmiCycleInterface::GetCommandID(std::string text)
{
    const auto found = mCycleCommands.find(text);
    return found == mCycleCommands.end() ? kNoCommand : found->second;
}

uint64_t HmiCycleInterface::NowMs() const
{
    return NThread::GetTickMs();
}

void HmiCycleInterface::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &CurrentPage)
        PageChanged();
    else if (subject == &Command)
        CommandChanged();
}

// Dereferences the cycle without a check, so callers must rule out a null cycle first, as
// PageChanged does by the order of its conditions.
bool HmiCycleInterface::MessagePending() const
{
    // The shared message is shown and waiting only while a state runs its handshake.
    return mCycle->GetMessage().state.GetValue() == NCycleMessage::MSG_STATE_SHOWN;
}

// Lets a command through from the service level upwards; below it, the refusal is logged and the
// caller has to clear the command.
bool HmiCycleInterface::ServiceAllowed(const std::string& text) const
{
    const int level = NUserManagement::GetInstance()->UserLevel.GetValue();
    if (level >= kServiceUserLevel)
        return true;
    Say("Refused command " + text + ": it needs user level " + std::to_string(kServiceUserLevel) +
        ", the current level is " + std::to_string(level));
    return false;
}

void HmiCycleInterface::PageChanged()
{
    const std::string page = CurrentPage.GetValue();
    if (page.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (page == mLastPage)
            return;
        // Remembered before the checks below, so a page that is unknown or held back by a pending
        // message still counts as the last one. Reporting the same page again does not retry it.
        mLastPage = page;
    }
    const auto screen = mPageScreens.find(page);
    if (screen == mPageScreens.end() || mCycle == nullptr || MessagePending())
        return;
    Say("Sending Command to go to screen " + page);
    // A command the cycle has not taken yet (a job typed a moment before the cycle
    // asked for this screen) stays: the screen is left unsent instead. An earlier
    // screen not taken yet is replaced, as the panel has moved on.
    const int id = screen->second;
    // The screen id is filled in by the callback, which lets the cycle set it only when it accepts
    // the command. A false result means that another command was waiting.
    if (!mCycle->SendCommandUnlessOtherWaits(ShowScreen, [id](NCycleCommand& command) { command.intParameterA.SetValue(id); }))
        Say("Screen " + page + " left unsent: the cycle has another command it has not taken yet");
}

void HmiCycleInterface::CommandChanged()
{
    const std::string text = Command.GetValue();
    Say("Processing Command " + text);
    // Clearing the command below brings an empty text back here. Returning now ends that round and
    // keeps mLastCommand at the last real text.
    if (text.empty() || mCycle == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(mLock);
        mLastCommand = text;
    }
    NBlockerCycleStatus* status = mCycle->mBlockerStatus;

    if (text == "CYCLE_START")
    {
        Say("Processesing Cycle Start command ");
        // An earlier stop is cleared before the start is sent, so that it does not carry over into
        // the new process. The plain "StartProcess" text further down sends the same id without
        // this step.
        mCycle->ClearStop();
        const int id = GetCommandID("StartProcess");
        if (id >= 0)
        {
            Say("Sending Command " + text);
            mCycle->SendCommand(id, false);
        }
        Command.SetValue("");
    }
    else if (text == "CYCLE_STOP" && status != nullptr && !status->StopRequested.GetValue())
    {
        Say("Processing Cycle Stop command ");
        const uint64_t now = NowMs();
        bool stop = false;
        {
            std::lock_guard<std::mutex> lock(mLock);
            Say("Tick = " + std::to_string(now) + " Last Stop Time = " + std::to_string(mLastStopTime));
            // Zero means no stop has been taken yet. Otherwise more than 100 ms must have passed:
            // after a stop at 5000, one at 5100 is dropped and one at 5101 is taken. A dropped
            // press leaves the stored time alone, so repeated presses do not extend the wait.
            if (mLastStopTime == 0 || now - mLastStopTime > kStopSpacingMs)
            {
                mLastStopTime = now;
                stop = true;
            }
        }
        if (stop)
            mCycle->Stop();
        Command.SetValue("");
    }
    else if (text == "CYCLE_RESUME")
    {
        if (status != nullptr)
            status->ResumeRequested.SetValue(true);
        Command.SetValue("");
    }
    else if (text == "STOP" || text == "EXIT")
    {
        // These two texts stop the cycle at once, without the spacing applied to "CYCLE_STOP", and
        // return before the table lookups.
        mCycle->Stop();
        Command.SetValue("");
        return;
    }

    const auto part = mPartCommands.find(text);
    const int id = GetCommandID(text);
    const auto calibration = mCalibrations.find(text);
    // A refused command is cleared like a taken one, so that the same button
    // pressed again after a log-in is a change.
    const bool service = part != mPartCommands.end() || calibration != mCalibrations.end() ||
                         id == ExecutePartCommand || id == StartCalibration;
    if (service && !ServiceAllowed(text))
    {
        // The local copy of the text was made on entry, so clearing the shared value does not
        // affect the lookups or log lines.
        Command.SetValue("");
        return;
    }
    if (part != mPartCommands.end())
    {
        Command.SetValue("");
        Say("Sending Command to Run PartCommand " + text);
        // The part command is stored before the send, because the command id alone does not tell
        // the cycle which part command to run.
        mCycle->mCommandObject.mPartCommand = part->second;
        mCycle->SendCommand(ExecutePartCommand, false);
    }
    else if (id >= 0)
    {
        Command.SetValue("");
        Say("Sending Command " + text);
        mCycle->SendCommand(id, false);
    }
    else if (calibration != mCalibrations.end())
    {
        // The flag selects the calibration and is set first; the command sent afterwards is the
        // same StartCalibration for all of them.
        calibration->second->SetValue(true);
        Command.SetValue("");
        Say("Sending Command to run Calibration ");
        mCycle->SendCommand(StartCalibration, true);
    }
}

// Puts the question to the operator through the cycle's current state and restarts only on RES_OK.
// With no cycle the question is not shown, and the response already in the message decides.
void HmiCycleInterface::SendRestartMessage(NCycleMessage& message)
{
    if (mCycle != nullptr)
    {
        try
        {
            mCycle->SendMessageThroughCurrentState(message);
        }
        catch (const std::exception& e)
        {
            // A stop or an exit of the cycle ended the wait: no answer.
            Say(std::string("Restart question ended without an answer: ") + e.what());
        }
    }
    if (message.responseId.GetValue() != NCycleMessage::RES_OK)
    {
        Say("skip issuing restart command");
        return;
    }
    Say("Issue restart command");
    // Run strictly in list order, so the reboot comes after the sync.
    for (const std::vector<std::string>& program : mRestartPrograms)
        NUtils::RunProgram(program);
}
