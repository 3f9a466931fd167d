#pragma once

// Stand-ins around the cycle's message for tests of the restart question: a cycle
// state that does nothing, a player of the cycle message page that answers the
// shared message once it is shown, and recording stand-ins of the restart programs.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "HmiCycleInterface.h"
#include "HmiTestSupport.h"
#include "NCycleMessage.h"
#include "NCycleState.h"

namespace hmitest
{
// A state that does nothing: the cycle's thread never runs in these tests, so the
// commands handed over stay in the command object for the test to read.
class IdleState : public NCycleState
{
public:
    explicit IdleState(NCycleStatus* status) : NCycleState(status) {}
    void ExecuteState() override {}
    void HandleExit() override {}
    NCycleState* HandleStop(bool) override { return nullptr; }
    NCycleState* HandleError(std::string) override { return nullptr; }
    NCycleState* GetNextState(NCycleCommand*) override { return nullptr; }
    NMachine* GetMachinePointer() override { return nullptr; }
};

// Stand-ins for "/usr/bin/sync" and "systemctl" that write what they did into a
// record file: the sync takes a while and writes its line only at its end.
class RestartRecord
{
public:
    RestartRecord()
    {
        char pattern[] = "/tmp/vqx-restart.XXXXXX";
        mFolder = mkdtemp(pattern);
        mRecord = mFolder + "/record";
        Script("sync", "sleep 0.3\necho sync >> " + mRecord + "\n");
        Script("systemctl", "echo \"systemctl $*\" >> " + mRecord + "\n");
    }
    ~RestartRecord()
    {
        for (const char* name : {"sync", "systemctl", "record"})
            std::remove((mFolder + "/" + name).c_str());
        rmdir(mFolder.c_str());
    }

    void UseIn(HmiCycleInterface& interface) const
    {
        interface.mRestartPrograms = {{mFolder + "/sync"}, {mFolder + "/systemctl", "reboot"}};
    }

    std::string Text() const
    {
        std::ifstream in(mRecord);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    void Script(const std::string& name, const std::string& body) const
    {
        const std::string path = mFolder + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
    }

    std::string mFolder;
    std::string mRecord;
};

// Plays the cycle message page: watches the shared message and answers it once
// it is shown.
class MessageAnswer : public NObserver
{
public:
    MessageAnswer(NCycleMessage& shared, int answer) : mShared(shared)
    {
        mShared.AddObserver(this);
        mThread = std::thread([this, answer] {
            if (!WaitUntil([this] { return mShared.state.GetValue() == NCycleMessage::MSG_STATE_SHOWN; }))
                return;
            mShown = mShared.text.GetValue();
            mShared.responseId.SetValue(answer);
            mShared.state.SetValue(NCycleMessage::MSG_STATE_ANSWERED);
        });
    }
    ~MessageAnswer() override
    {
        if (mThread.joinable())
            mThread.join();
        mShared.RemoveObserver(this);
        mShared.state.SetValue(NCycleMessage::MSG_STATE_IDLE);
    }
    void UpdateObserver(NObservable*, void*) override {}

    // The text it answered; waits until it has answered.
    const std::string& Shown()
    {
        if (mThread.joinable())
            mThread.join();
        return mShown;
    }

private:
    std::string mShown;
    NCycleMessage& mShared;
    std::thread mThread;
};

} // namespace hmitest
