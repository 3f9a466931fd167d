#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CyclePanel.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleState.h"
#include "NBlockerCycleStatus.h"
#include "NCommPreferences.h"
#include "NDcsOptions.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NObserver.h"
#include "NPreferences.h"
#include "NTray.h"
#include "SettingsTestSupport.h"

// The blocker's cycle on a machine in simulation, in a working folder with the
// factory set: the test starts it on a first state and plays the panel.
class CycleMachineTest : public SettingsTest
{
protected:
    using StateFactory = std::function<NCycleState*(NBlockerCycleStatus*, NMachine*)>;

    void SetUp() override
    {
        SettingsTest::SetUp();
        setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);
        std::filesystem::copy(std::filesystem::path(VQX_SOURCE_DIR) / "install", Path("."),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
        WriteMachineXml({{"SimulationMode", "true"}});
        NBlockerCycleState::mRestartRunner = [this](const std::vector<std::vector<std::string>>& programs) {
            std::lock_guard<std::mutex> lock(mRestartLock);
            mRestarts.push_back(programs);
        };
    }

    void TearDown() override
    {
        EndCycle();
        mPanel.reset();
        if (mTray)
        {
            mTray->RightLens.DCSLType.RemoveObserver(mStatusObserver);
            mTray->LeftLens.DCSLType.RemoveObserver(mStatusObserver);
        }
        mTray.reset();
        StopStores();
        mMachine.reset();
        SettingsTest::TearDown();
    }

    void WriteMachineXml(const std::map<std::string, std::string>& settings) const
    {
        std::string body;
        for (const auto& [name, value] : settings)
            body += "<" + name + " valid=\"yes\" empty=\"no\">" + value + "</" + name + ">";
        WriteFile("setup/machine.xml",
                  "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root><hardware>" + body + "</hardware></root>\n");
    }

    // Builds machine, tray, status and cycle; the cycle runs once Start is called.
    void Build(const StateFactory& first)
    {
        mMachine = std::make_unique<NMachine>(false);
        mTray = std::make_unique<NJob::NTray>();
        mStatus = new NBlockerCycleStatus(mMachine->mPreferences);
        mStatus->mTray = mTray.get();
        mStatusObserver = mStatus;
        mTray->RightLens.DCSLType.AddObserver(mStatus);
        mTray->LeftLens.DCSLType.AddObserver(mStatus);
        mStatus->CycleState.AddObserver(&mStates);
        mStates.param = &mStatus->CycleState;
        mCycle = std::make_unique<NBlockerCycle>(first(mStatus, mMachine.get()), mStatus, mMachine.get());
        mPanel = std::make_unique<CyclePanel>(mCycle->GetMessage());
    }

    void Start() { mCycle->Resume(); }

    // The lab host on the Ethernet set, the blocker as its device.
    void UseLabHost(unsigned short port)
    {
        NDcsOptions* ethernet = mMachine->mPreferences->mCommPreferences->mEthernetOptions;
        ethernet->DcsRoleType.GoToID(NDcsOptions::ROLE_DEVICE, NListParam::CHANGE_SELECTED);
        ethernet->Connection.GoToID(NDcsOptions::CONNECTION_REMOTE, NListParam::CHANGE_SELECTED);
        ethernet->IpAddress.SetValue("127.0.0.1");
        ethernet->Port.SetValue(port);
        ethernet->PortEnabled.SetValue(true);
    }

    // Ends the cycle as the program's end does; the panel answers its messages until
    // the cycle, and the message it shares with the panel, are gone.
    void EndCycle()
    {
        if (!mCycle)
            return;
        mCycle.reset();
        mPanel->CycleEnded();
    }

    bool InState(const std::string& id, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        // The value is set before its observers hear of it: wait for the record too, so that
        // States() already ends with the state a test waited for.
        return Eventually([&] { return mStatus->CycleState.GetValue() == id && mStates.Last() == id; }, timeout);
    }

    std::vector<std::string> States() { return mStates.Values(); }

    // Hands the cycle a command as the panel bridge does.
    void Command(int id, int intParameter = 0, const std::string& text = std::string())
    {
        NCycleCommand* command = mCycle->GetCommand();
        command->intParameterA.SetValue(intParameter);
        command->stringParameterA.SetValue(text);
        mCycle->SendCommand(id, true);
    }

    struct StateRecorder : NObserver
    {
        NStringParam* param = nullptr;
        std::mutex lock;
        std::vector<std::string> values;
        void UpdateObserver(NObservable*, void*) override
        {
            std::lock_guard<std::mutex> guard(lock);
            if (values.empty() || values.back() != param->GetValue())
                values.push_back(param->GetValue());
        }
        std::string Last()
        {
            std::lock_guard<std::mutex> guard(lock);
            return values.empty() ? std::string() : values.back();
        }
        std::vector<std::string> Values()
        {
            std::lock_guard<std::mutex> guard(lock);
            return values;
        }
    };

    std::unique_ptr<NMachine> mMachine;
    std::unique_ptr<NJob::NTray> mTray;
    NBlockerCycleStatus* mStatus = nullptr;
    NObserver* mStatusObserver = nullptr;
    std::unique_ptr<NBlockerCycle> mCycle;
    std::unique_ptr<CyclePanel> mPanel;
    StateRecorder mStates;
    std::mutex mRestartLock;
    std::vector<std::vector<std::vector<std::string>>> mRestarts;
};
