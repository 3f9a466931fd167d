#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

#include "NCycleMessage.h"
#include "NLogSource.h"
#include "NParamGroup.h"
#include "NThread.h"

class NCycleCommand;
class NCycleState;
class NCycleStatus;

namespace NUtils
{
class NWException;
}

// The cycle engine: a thread that runs one state after another for as long as
// the process lives. Stops, exits and failures thrown out of a state become a log
// line, a line of "logs/ErrorHistory.csv", an optional message to the operator, an
// optional backup and a successor chosen by the failing state's handlers.
//
// Other threads reach the engine only through Stop, ClearStop and SendCommand,
// which write status parameters and the command object that the cycle thread
// polls; they reach the current state only under the engine's state lock, so
// that the cycle thread never deletes a state one of them is using.
class NCycle : public NThread
{
public:
    // The engine owns the initial state and the status. With a command object the
    // cycle group is complete at once; a subclass that embeds its command passes
    // null and calls AttachCommand.
    NCycle(const char* threadName, NCycleState* initialState, NCycleStatus* status, NCycleCommand* command);
    // Ends the cycle thread (asking the current state to exit) before anything goes.
    ~NCycle() override;

    void Execute() override;
    virtual void Stop();
    virtual void ClearStop();

    // Hands a command to the cycle; the caller has filled the command's parameters.
    // Dropped, with "newCommand" cleared, while a message waits for the operator. With
    // waitUntilTaken a command still pending is waited for first. False when the
    // command was dropped or the cycle ends, so that the caller can tell the
    // operator.
    bool SendCommand(int commandId, bool waitUntilTaken);
    // Hands a command to the cycle without waiting, its parameters filled under
    // the same lock, unless a command of another id waits to be taken: a screen the
    // panel follows may replace an earlier screen but must not take the place of a
    // job typed a moment before. False when another waited or the command was
    // dropped as SendCommand drops it.
    bool SendCommandUnlessOtherWaits(int commandId, const std::function<void(NCycleCommand&)>& fill);

    void CaughtStdException(const std::exception* e, NCycleState** next);
    void ShowException(const NUtils::NWException* e);
    void ShowFatalError(const std::string& kind, const std::string& detail);
    // One line of the error history, created with its header when missing.
    void LogError(std::string text);

    // Shows the message through the current state's handshake, from a thread other
    // than the cycle's, and returns once it is answered (or given up); false, with
    // nothing shown, when there is no current state. The state is kept meanwhile:
    // the cycle goes on to another state only after the answer.
    bool SendMessageThroughCurrentState(NCycleMessage& message);
    // Shows the text to the operator as an error to acknowledge, from the cycle
    // thread once a state waits for its next command: it never takes the place of
    // a message a state shows. Any thread may post; texts are shown in order.
    void PostNotice(const std::string& text);

    NCycleCommand* GetCommand() const { return mCommand; }
    NCycleStatus* GetStatus() const { return mStatus; }
    NCycleMessage& GetMessage() { return mMessage; }

protected:
    void AttachCommand(NCycleCommand* command);
    // Sets the terminate flag, asks the current state to exit and waits for the
    // thread's end (starting a thread that never ran); done once.
    void EndCycle();

    NUtils::NParamGroup mCycleGroup;
    std::atomic<bool> mTerminate;
    bool mEnded;
    NCycleState* mCurrentState;
    // Held while the current state is replaced or deleted, and by other threads
    // while they use it.
    std::mutex mStateLock;
    // Stops handed to the current state and still waiting for the machine, which
    // they do without the state lock; the state is not deleted before they end.
    int mStopsRunning = 0;
    std::condition_variable mStopEnded;
    NLogSource mLogSource;
    NCycleCommand* mCommand;
    NCycleMessage mMessage;
    NCycleStatus* mStatus;
    std::string mLastErrorText;

private:
    std::string CurrentStateID() const;
    // SendCommand's drop while a message waits for the operator: true, with
    // "newCommand" cleared.
    bool DroppedForMessage();
    // Raises the command; the command lock is held.
    void HandOver(int commandId);
    void ShowError(const std::string& text);
    // Shows the posted texts one after another until a stop or exit is asked for.
    void ShowNotices();
    // Deletes the current state once no stop uses it; the lock is the state lock.
    void DeleteCurrentState(std::unique_lock<std::mutex>& lock);
    void RunStep(NCycleState** next);
    void FailureBackup();

    // Held from the test whether a command waits until the next one is raised.
    std::mutex mCommandLock;
    std::mutex mNoticeLock;
    std::deque<std::string> mNotices;
};
