#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "NObserver.h"
#include "NStringParam.h"

class NBlockerCycle;
class NCycleMessage;
class NPartCommand;
class NUIBoolParam;

namespace NUtils
{
class NWStringID;
}

// The one way the panel drives the blocking cycle. It owns the panel's two system
// values, "amqp://system_CurrentPage_Value" (the page the panel changed to) and
// "amqp://system_Command_Value" (the command text a button wrote), and turns their
// changes into cycle commands, stop, clear-stop and resume requests, calibration
// requests and part commands. The cycle never calls it.
//
// Changes arrive on whichever thread wrote the value (panel setter threads, the
// message page's threads); the remembered page, command and stop time are kept
// under a lock that is never held while the cycle is called.
class HmiCycleInterface : public NObserver
{
public:
    explicit HmiCycleInterface(NBlockerCycle* cycle);
    ~HmiCycleInterface() override;

    HmiCycleInterface(const HmiCycleInterface&) = delete;
    HmiCycleInterface& operator=(const HmiCycleInterface&) = delete;

    // Part commands and calibrations move the machine: they are taken only from a
    // technician (or an administrator), the level of the diagnostics and
    // calibration pages.
    static constexpr int kServiceUserLevel = 1;

    // The cycle command id of a command text; -10000 when it names none.
    int GetCommandID(std::string text);
    void UpdateObserver(NObservable* subject, void* data) override;
    // Shows the prepared message and, when the operator answers OK, writes the
    // file systems' buffers out and then reboots. Blocks until the answer.
    void SendRestartMessage(NCycleMessage& message);

    // The text a part command is addressed by: the part's id, "_" and the
    // command's id text, with blanks and ":" made "_".
    static std::string PartCommandText(const NUtils::NWStringID& part, const NUtils::NWStringID& command);

    // The cycle the pages send their commands to, and the page ids that stand for
    // cycle screens (page id to screen id).
    NBlockerCycle* GetCycle() const { return mCycle; }
    const std::map<std::string, int>& GetPageScreens() const { return mPageScreens; }

    // The system values, bound under "amqp://system".
    NStringParam CurrentPage;
    NStringParam Command;
    // The programs the restart runs, in this order, each to its end: the reboot
    // starts only once the file systems are written out.
    std::vector<std::vector<std::string>> mRestartPrograms;

protected:
    // Milliseconds of the program's steady tick.
    virtual uint64_t NowMs() const;

private:
    void PageChanged();
    void CommandChanged();
    // True while the cycle shows a message and waits for its answer.
    bool MessagePending() const;
    // False, with a trace line, when the logged-in user may not start this command.
    bool ServiceAllowed(const std::string& text) const;

    uint64_t mLastStopTime = 0;
    NBlockerCycle* mCycle;
    std::string mLastPage;
    std::string mLastCommand;
    std::map<std::string, NPartCommand*> mPartCommands;
    std::map<std::string, int> mPageScreens;
    std::map<std::string, int> mCycleCommands;
    std::map<std::string, NUIBoolParam*> mCalibrations;
    std::mutex mLock;
};
