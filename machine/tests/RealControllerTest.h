#pragma once

// The real parts against the real I/O controller: a mosquitto of the test's own,
// the controller's whole assembly on the simulated motion board (vqx_plc_sim,
// steered through PlcSimPeer.h) and the application's value tree with the parts
// under test, as the two programs meet on the machine.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ApplicationTree.h"
#include "MachineTestSupport.h"
#include "MqttTestSupport.h"
#include "NUIStringParam.h"
#include "PlcSimPeer.h"
#include "ValueRecorder.h"

namespace vqxtest
{

class RealControllerTest : public PartTest
{
protected:
    void SetUp() override
    {
        PartTest::SetUp();
        ASSERT_TRUE(mBroker.Start());
    }

    // Starts the controller and waits until it has announced its whole tree.
    // `travelMs` is the simulated chuck's travel from end to end at full speed.
    void StartController(int travelMs = 600)
    {
        PlcSim::Options options;
        options.broker = mBroker.GetBroker();
        options.travelMs = mTravelMs = travelMs;
        // The runner's value announced last: seen live, not as what an earlier
        // controller left retained.
        MosquittoSub announced(mBroker.GetBroker(), "vqx/runners/vqx/stopRequested");
        ASSERT_TRUE(announced.WaitSubscribed());
        mPlc = std::make_unique<PlcSim>(VQX_PLC_SIM, options);
        ASSERT_TRUE(mPlc->WaitReady());
        for (;;)
        {
            const auto message = announced.Next(std::chrono::seconds(20));
            ASSERT_TRUE(message.has_value()) << "the controller did not announce its tree";
            if (!message->retained)
                break;
        }
    }

    // The controller vanishes without a word and comes back with its defaults.
    void RestartController()
    {
        mPlc->Kill();
        StartController(mTravelMs);
    }

    // Hangs the parts' groups into the application's tree and connects it; the
    // parts given as updated get the part update thread's slow updates. With a
    // part's request parameter, which only its value binding and the part's
    // commands write, it returns once the client has written it: the broker's
    // retained copy of the controller's request has arrived. A request the test made
    // before would be overwritten by that copy, as any value from the controller
    // overwrites its parameter, and under emulation the copy comes that late.
    void StartApplication(const std::vector<DataGroup*>& groups, std::vector<NPart*> updated = {},
                          NUIStringParam* request = nullptr)
    {
        if (request != nullptr)
            mRequests = std::make_unique<ValueRecorder<NUIStringParam>>(*request);
        mApplication = std::make_unique<ApplicationTree>(mBroker.GetBroker(), groups);
        ASSERT_TRUE(mApplication->Start());
        if (!updated.empty())
            StartUpdates(std::move(updated));
        if (request != nullptr)
            ASSERT_TRUE(WaitFor([&] { return mRequests->Count() > 0; })) << "no retained request arrived";
    }

    // What the broker keeps for a topic: the last payload published on it.
    std::string Retained(const std::string& topic)
    {
        MosquittoSub sub(mBroker.GetBroker(), topic);
        const auto message = sub.Next();
        return message ? message->payload : "(nothing)";
    }

    // Waits until each topic has carried its payloads, in the order given, as live
    // publications; what the broker kept from before is passed over.
    static bool SeenInOrder(MosquittoSub& sub, std::map<std::string, std::vector<std::string>> wanted)
    {
        while (!wanted.empty())
        {
            const auto message = sub.Next(std::chrono::seconds(20));
            if (!message)
                return false;
            const auto it = wanted.find(message->topic);
            if (message->retained || it == wanted.end() || it->second.front() != message->payload)
                continue;
            it->second.erase(it->second.begin());
            if (it->second.empty())
                wanted.erase(it);
        }
        return true;
    }

    void StopHelpers() override
    {
        PartTest::StopHelpers();
        mApplication.reset();
        mPlc.reset();
    }

    PrivateBroker mBroker;
    int mTravelMs = 600;
    std::unique_ptr<PlcSim> mPlc;
    std::unique_ptr<ApplicationTree> mApplication;
    std::unique_ptr<ValueRecorder<NUIStringParam>> mRequests; // outlives the parts
};

} // namespace vqxtest
