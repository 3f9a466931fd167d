/*
 * Runs a chain of state objects on one thread. Execute calls RunStep, which executes the current
 * state and asks it for a successor; after an exception, CaughtStdException lets the state's
 * handlers choose one instead. Execute then deletes the old state and installs the new one under
 * mStateLock. Other threads leave stop and exit flags, a raised command or a queued notice, which
 * the cycle thread picks up by polling. Commands and notices have locks of their own.
 */
#include "NCycle.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "NBackup.h"
#include "NCycleCommand.h"
#include "NCycleExitException.h"
#include "NCycleState.h"
#include "NCycleStatus.h"
#include "NCycleStopException.h"
#include "NFileWriter.h"
#include "NFolder.h"
#include "NLog.h"
#include "NMachine.h"
#include "NMachineInitException.h"
#include "NMachineParts.h"
#include "NStringParam.h"
#include "NSystemTime.h"
#include "NWException.h"

namespace
{
void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The machine's serial number names the archive.
NStringParam* SerialNumberOf(NMachine* machine)
{
    return machine != nullptr && machine->mMachineParts != nullptr ? &machine->mMachineParts->mSerialNumber : nullptr;
}

// A field of the error history: quoted, inner quotes doubled, line feeds dropped,
// so that a text with commas or quotes keeps the file's three columns.
std::string CsvField(std::string text)
{
    // For example, the text Axis "X", late becomes "Axis ""X"", late", which a CSV reader takes as
    // one column.
    std::string field = "\"";
    for (char c : text)
    {
        if (c == '\n')
            continue;
        if (c == '"')
            field += '"';
        field += c;
    }
    return field + "\"";
}
} // namespace

NCycle::NCycle(const char* threadName, NCycleState* initialState, NCycleStatus* status, NCycleCommand* command)
    : NThread(this, 4, threadName), mCycleGroup(std::string("cycle/") + threadName, nullptr, 0), mTerminate(false),
      mEnded(false), mCurrentState(initialState), mLogSource(threadName), mCommand(nullptr), mStatus(status)
{
    if (mCurrentState != nullptr)
        mStatus->CycleState.SetValue(mCurrentState->GetStateID());
    if (command != nullptr)
        AttachCommand(command);
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "%s", std::string(67, '=').c_str());
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Cycle created");
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Initial state = %s",
              mCurrentState != nullptr ? mCurrentState->GetStateID().c_str() : "NONE");
}

// The command is stored but not owned: the destructor deletes the state and the status only. The
// sending methods dereference mCommand, so it has to be attached before a command is sent.
void NCycle::AttachCommand(NCycleCommand* command)
{
    mCommand = command;
    mCycleGroup.Add(&command->mGroup);
    mCycleGroup.Add(&mMessage.mGroup);
    mCycleGroup.Add(&mStatus->mGroup);
}

NCycle::~NCycle()
{
    EndCycle();
    delete mCurrentState;
    mCurrentState = nullptr;
    delete mStatus;
}

void NCycle::EndCycle()
{
    if (mEnded)
        return;
    // Set before Resume: a thread that never ran then skips Execute's loop, and its initial state
    // is deleted without being executed.
    mTerminate = true;
    if (!IsResumed())
        Resume();
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        if (mCurrentState != nullptr)
            mStatus->ExitRequested.SetValue(true);
    }
    // Waited for outside the lock's scope, because the ending thread takes mStateLock to delete
    // its state and would otherwise block for good.
    WaitUntilEnded();
    mEnded = true;
}

std::string NCycle::CurrentStateID() const
{
    return mCurrentState != nullptr ? mCurrentState->GetStateID() : std::string();
}

void NCycle::Execute()
{
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Cycle started");
    NCycleState* next = nullptr;
    while (!mTerminate && mCurrentState != nullptr)
    {
        try
        {
            RunStep(&next);
        }
        catch (const std::exception& e)
        {
            // Cleared before the handlers run, so that the stop handled here is not thrown again
            // when RunStep tests the flag after the successor's ExecuteState.
            mStatus->StopRequested.SetValue(false);
            CaughtStdException(&e, &next);
        }
        catch (...)
        {
            mStatus->StopRequested.SetValue(false);
            const std::string id = CurrentStateID();
            NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Unknown exception while executing: %s",
                      id.c_str());
            std::printf("Unknown exception during %s\n", id.c_str());
            ShowFatalError("<unknown>", "");
            next = mCurrentState->HandleError(mLastErrorText);
            LogError("Unknown");
            FailureBackup();
        }

        // The old state is deleted and its successor installed under one hold of the lock, so
        // another thread finds a null state only when no successor was chosen or the cycle is
        // ending. A null successor ends the loop, just as mTerminate does.
        std::unique_lock<std::mutex> lock(mStateLock);
        DeleteCurrentState(lock);
        if (!mTerminate)
        {
            mCurrentState = next;
        }
        else if (next != nullptr)
        {
            NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Deleting unneeded next state: %s",
                      next->GetStateID().c_str());
            delete next;
        }
        // A terminating RunStep or the exit branch leaves next unwritten. Without this reset it
        // would still point to the state just deleted, which would then be deleted twice.
        next = nullptr;
    }
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Cycle ended");
    mStatus->CycleState.SetValue("");
    std::unique_lock<std::mutex> lock(mStateLock);
    DeleteCurrentState(lock);
}

void NCycle::DeleteCurrentState(std::unique_lock<std::mutex>& lock)
{
    // The wait gives up the lock while it sleeps, and Stop needs it to lower mStopsRunning. The
    // count is tested again under the lock, so no stop is still using the state when it is
    // deleted.
    mStopEnded.wait(lock, [this] { return mStopsRunning == 0; });
    delete mCurrentState;
    mCurrentState = nullptr;
}

void NCycle::RunStep(NCycleState** next)
{
    const std::string id = mCurrentState->GetStateID();
    mStatus->CycleState.SetValue(id);
    mCurrentState->mMessage = &mMessage;
    mCurrentState->mLogSource = &mLogSource;
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Start execution of state: %s", id.c_str());
    const auto started = std::chrono::system_clock::now();
    mCurrentState->SendCycleState(mCycleGroup.GetPath());
    mCurrentState->ExecuteState();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - started).count();
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "End execution of state: %s after %.3f sec", id.c_str(),
              static_cast<double>(ms) / 1000.0);

    // Tested even though the state finished normally: a stop that ExecuteState did not act on
    // still keeps GetNextState from choosing a successor.
    if (mStatus->StopRequested.GetValue())
        throw NCycleStopException();

    // Failures of other threads are raised here, on the cycle thread, as if the current state had
    // failed. One is thrown per step: with two threads flagged, the first is cleared and thrown
    // now, the second keeps its flag until the check after a later state's ExecuteState.
    for (NThread* thread : NThread::mThreadList.Copy())
    {
        if (thread->mErrorFlag.GetValue())
        {
            thread->mErrorFlag.SetValue(false);
            throw NUtils::NWException(thread->mLastError);
        }
    }

    NCycleState* successor = mCurrentState->GetNextState(mCommand);
    if (successor == nullptr)
    {
        NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Waiting for next state");
        // Polls about 40 times a second. Notices come first, so a stop or exit that cut one short
        // is thrown in the same pass, before GetNextState can take a command. Exit is tested
        // before stop and wins when both are set. On mTerminate the method returns with next still
        // null.
        while (successor == nullptr)
        {
            if (mTerminate)
            {
                NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_ERROR, "NO NEXT STATE!!!");
                return;
            }
            SleepMs(25);
            ShowNotices();
            if (mStatus->ExitRequested.GetValue())
                throw NCycleExitException();
            if (mStatus->StopRequested.GetValue())
                throw NCycleStopException();
            successor = mCurrentState->GetNextState(mCommand);
        }
    }
    *next = successor;
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Next state is: %s", successor->GetStateID().c_str());
}

void NCycle::CaughtStdException(const std::exception* e, NCycleState** next)
{
    // The order of the branches below matters: NCycleExitException is itself an NWException and
    // has to be picked out before the general branch, which would show it to the operator and make
    // a backup. Stop and machine-init exceptions are read through wException too, so they have to
    // be NWExceptions.
    const auto* stop = dynamic_cast<const NCycleStopException*>(e);
    const auto* wException = dynamic_cast<const NUtils::NWException*>(e);
    // The history is English whatever the operator reads: the text is asked for in
    // English, the operator's language is never switched.
    const std::string english =
        wException != nullptr ? wException->GetStringTranslated(NUtils::NWTranslator::LANG_EN) : e->what();
    if (stop != nullptr && english.empty())
        LogError("Cycle Stop Exception");
    else
        LogError(english);

    const std::string id = CurrentStateID();
    std::printf("Exception executing %s : %s\n", id.c_str(), e->what());
    mLastErrorText = e->what();

    if (dynamic_cast<const NCycleExitException*>(e) != nullptr)
    {
        NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "NCycleExitException while executing: %s",
                  id.c_str());
        // No successor is written: next stays null and mTerminate makes Execute leave its loop,
        // even when a state threw the exit without EndCycle having been called.
        mCurrentState->HandleExit();
        mStatus->ExitRequested.SetValue(false);
        mTerminate = true;
    }
    else if (stop != nullptr || dynamic_cast<const NMachineInitException*>(e) != nullptr)
    {
        const bool force = stop == nullptr;
        NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL,
                  force ? "NMachineInitException while executing: %s" : "NCycleStopException while executing: %s",
                  id.c_str());
        *next = mCurrentState->HandleStop(force);
        if (!wException->GetStringTranslatedForUI().empty())
            ShowException(wException);
        // Cleared again because a stop may have been requested while the handler and the message
        // ran; it would otherwise be thrown in the successor.
        mStatus->StopRequested.SetValue(false);
    }
    else if (wException != nullptr)
    {
        NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "NWException while executing: %s", id.c_str());
        NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "NWException error ID: %s", english.c_str());
        *next = mCurrentState->HandleError(mLastErrorText);
        // The successor is chosen but not yet installed, so the message still goes through the
        // failed state, whose machine FailureBackup needs as well.
        ShowException(wException);
        FailureBackup();
    }
    else
    {
        NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Standard exception while executing: %s", id.c_str());
        NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Standard exception error text: %s", e->what());
        ShowFatalError("std::exception", e->what());
        *next = mCurrentState->HandleError(mLastErrorText);
        FailureBackup();
    }
}

void NCycle::ShowException(const NUtils::NWException* e)
{
    SleepMs(100);
    ShowError(e->GetStringTranslatedForUI());
}

void NCycle::ShowError(const std::string& text)
{
    NCycleMessage message;
    message.type.SetValue(NCycleMessage::MSG_TYPE_ERROR);
    message.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
    message.text.SetValue(text);
    // Exceptions from SendCycleMessage are dropped here. ShowException runs inside Execute's catch
    // block, where a new exception would leave the loop; after a notice, RunStep learns of a stop
    // from the flags instead.
    try
    {
        mCurrentState->SendCycleMessage(message);
    }
    catch (...)
    {
    }
}

void NCycle::PostNotice(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mNoticeLock);
    mNotices.push_back(text);
}

void NCycle::ShowNotices()
{
    // A stop or exit that ends a notice's wait is the caller's to take.
    while (!mStatus->StopRequested.GetValue() && !mStatus->ExitRequested.GetValue())
    {
        // Taken off the queue under the lock but shown after its release, so PostNotice is not
        // held up while the operator reads. A notice cut short by a stop does not come back; those
        // behind it stay queued.
        std::string text;
        {
            std::lock_guard<std::mutex> lock(mNoticeLock);
            if (mNotices.empty())
                return;
            text = std::move(mNotices.front());
            mNotices.pop_front();
        }
        NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Notice shown: %s", text.c_str());
        ShowError(text);
    }
}

void NCycle::ShowFatalError(const std::string& kind, const std::string& detail)
{
    std::string text = "An unhandled " + kind + " occurred.\r\n\r\nState:\r\n" + CurrentStateID() + "\r\n\r\n";
    if (!detail.empty())
        text += "Exception:\r\n" + detail + "\r\n\r\n";
    text += "Cycle is halted.";
    NCycleMessage message;
    message.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    message.buttons.SetValue(NCycleMessage::MSG_BUTTONS_NONE);
    message.text.SetValue(text);
    try
    {
        mCurrentState->SendCycleMessage(message);
    }
    catch (...)
    {
    }
}

void NCycle::LogError(std::string text)
{
    const std::string path = "logs/ErrorHistory.csv";
    // Asked before Open, since opening for append can create the file, and the answer decides
    // whether the header is written.
    const bool existed = NFileWriter::FileExists(path);
    NFileWriter file(path, NFileWriter::MODE_APPEND);
    if (!file.Open())
        return;
    if (!existed)
        file.Write("Date,Time,Error(s)\n");
    NSystemTime* now = NSystemTime::GetCurrentTimes();
    file.Write(now->ToString(true) + "," + CsvField(text) + "\n");
    delete now;
}

void NCycle::FailureBackup()
{
    try
    {
        NBackup backup(SerialNumberOf(mCurrentState->GetMachinePointer()));
        backup.Execute(0, "./backups/", NFolder::GetCurrentWorkingDirectory() + "/", nullptr);
    }
    catch (const std::exception& e)
    {
        // The operator has just been shown the failure itself; the missing backup is
        // for whoever reads the log.
        NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_ERROR, "No backup after the failure: %s", e.what());
    }
}

void NCycle::Stop()
{
    std::printf("NCycle::Stop\n");
    std::unique_lock<std::mutex> lock(mStateLock);
    if (mCurrentState == nullptr)
        return;
    // Raised before the machine is told to stop, so that a state which returns because the machine
    // stopped finds the flag already set.
    mStatus->StopRequested.SetValue(true);
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Send Stop to Machine");
    // Stopping the machine waits for its scheduler, seconds at worst, and the
    // cycle thread and the panel need the state lock meanwhile: the state is
    // kept by the count instead.
    NCycleState* state = mCurrentState;
    ++mStopsRunning;
    lock.unlock();
    try
    {
        state->SendStopToMachine();
    }
    catch (...)
    {
        // The count has to come down on this path as well: left raised, it would keep
        // DeleteCurrentState waiting for ever.
        lock.lock();
        --mStopsRunning;
        mStopEnded.notify_all();
        throw;
    }
    lock.lock();
    --mStopsRunning;
    mStopEnded.notify_all();
}

void NCycle::ClearStop()
{
    std::lock_guard<std::mutex> lock(mStateLock);
    if (mCurrentState == nullptr)
        return;
    mStatus->StopRequested.SetValue(false);
    mStatus->ResumeRequested.SetValue(false);
}

bool NCycle::SendMessageThroughCurrentState(NCycleMessage& message)
{
    std::lock_guard<std::mutex> lock(mStateLock);
    if (mCurrentState == nullptr)
        return false;
    // A state that has not run yet has not been given the shared message.
    mCurrentState->mMessage = &mMessage;
    mCurrentState->mLogSource = &mLogSource;
    mCurrentState->SendCycleMessage(message);
    return true;
}

bool NCycle::DroppedForMessage()
{
    std::lock_guard<std::mutex> lock(mStateLock);
    // A screen switch goes through the same handshake but waits for no operator:
    // a job typed before the page has followed it is kept.
    if (mCurrentState == nullptr || mMessage.state.GetValue() != NCycleMessage::MSG_STATE_SHOWN ||
        mMessage.type.GetValue() == NCycleMessage::MSG_TYPE_SHOW_SCREEN)
        return false;
    std::printf("Ignore cycle command because currently displaying message\n");
    mCommand->newCommand.SetValue(false);
    return true;
}

// With DownloadJob sent twice the id goes 1, 0, 1, so the repeat passes through a different value.
// newCommand comes last because it is the flag that is polled: once it reads true, the id and
// parameters have to be in place.
void NCycle::HandOver(int commandId)
{
    mCommand->commandId.SetValue(0);
    mCommand->commandId.SetValue(commandId);
    mCommand->newCommand.SetValue(true);
}

bool NCycle::SendCommand(int commandId, bool waitUntilTaken)
{
    if (DroppedForMessage())
        return false;
    while (!mTerminate)
    {
        {
            // Test and HandOver share one hold of the lock, so two waiting senders cannot both
            // find the slot free. The lock is given up for each 25 ms sleep. Without
            // waitUntilTaken a pending command is overwritten.
            std::lock_guard<std::mutex> lock(mCommandLock);
            if (!waitUntilTaken || !mCommand->newCommand.GetValue())
            {
                HandOver(commandId);
                return true;
            }
        }
        SleepMs(25);
    }
    return false;
}

bool NCycle::SendCommandUnlessOtherWaits(int commandId, const std::function<void(NCycleCommand&)>& fill)
{
    if (DroppedForMessage() || mTerminate)
        return false;
    std::lock_guard<std::mutex> lock(mCommandLock);
    // With ShowScreen (0) waiting, another ShowScreen replaces it; with DownloadJob (1) waiting,
    // ShowScreen is refused. The test precedes fill, so a refusal leaves the waiting parameters
    // untouched. fill runs under mCommandLock, which is not recursive, and so must not send a
    // command itself.
    if (mCommand->newCommand.GetValue() && mCommand->commandId.GetValue() != commandId)
        return false;
    fill(*mCommand);
    HandOver(commandId);
    return true;
}
