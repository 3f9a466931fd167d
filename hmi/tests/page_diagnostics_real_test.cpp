// The diagnostics page on a real machine: the application's parts meet the I/O
// controller's assembly on its simulated board over a broker of the test's own, and
// the panel peer's presses of the chuck's buttons move the controller's chuck.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "DiagnosticsSide.h"
#include "NBlockChuck.h"
#include "NUserManagement.h"
#include "PanelTest.h"
#include "PlcSimPeer.h"
#include "data/sync/mqtt/MqttClient.h"

using hmitest::WaitUntil;

namespace
{
class DiagnosticsRealTest : public PanelTest
{
protected:
    static void SetUpTestSuite()
    {
        sBroker = std::make_unique<vqxtest::PrivateBroker>();
        if (!sBroker->Start())
            return;
        vqxtest::PlcSim::Options options;
        options.broker = sBroker->GetBroker();
        sPlc = std::make_unique<vqxtest::PlcSim>(VQX_PLC_SIM, options);
        if (!sPlc->WaitReady() || !vqxtest::WaitForControllerTree(sBroker->GetBroker()))
            return;
        sSide = new DiagnosticsSide({{"SimulationMode", "false"}, {"ChuckRevision", "A"}}, sBroker->GetBroker());
    }

    // The page stays (pages and bindings live for the run); the machine side ends
    // while its controller and broker still run, then they go.
    static void TearDownTestSuite()
    {
        if (sSide != nullptr)
            sSide->End();
        sPlc.reset();
        sBroker.reset();
    }

    static std::unique_ptr<vqxtest::PrivateBroker> sBroker;
    static std::unique_ptr<vqxtest::PlcSim> sPlc;
    static DiagnosticsSide* sSide;
};
std::unique_ptr<vqxtest::PrivateBroker> DiagnosticsRealTest::sBroker;
std::unique_ptr<vqxtest::PlcSim> DiagnosticsRealTest::sPlc;
DiagnosticsSide* DiagnosticsRealTest::sSide = nullptr;
} // namespace

TEST_F(DiagnosticsRealTest, ChuckButtonsExtendAndRetractTheControllersChuck)
{
    ASSERT_NE(sSide, nullptr) << "broker or controller did not start";
    NMachine* machine = sSide->machine;
    ASSERT_NE(machine->mMqttClient, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return machine->mMqttClient->IsConnected(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(WaitUntil([&] { return sSide->status->CycleState.GetValue() == "DIAGNOSTICS_READY"; },
                          std::chrono::seconds(60)));

    mPanel->connector->PublishPage(sSide->page);
    auto page = mPanel->peer->Next("publishPage");
    while (!page.empty() && page["id"] != "diagnostic")
        page = mPanel->peer->Next("publishPage");
    ASSERT_FALSE(page.empty());
    NBlockChuck* chuck = machine->GetChuck();
    const std::string extend = diagtest::ButtonText(page, chuck, chuck->GetExtendCommand());
    const std::string retract = diagtest::ButtonText(page, chuck, chuck->GetRetractCommand());
    ASSERT_FALSE(extend.empty());
    ASSERT_FALSE(retract.empty());

    NUserManagement::GetInstance()->UserLevel.SetValue(1);
    // The controller's board shows the chuck at each end; the part follows it.
    auto PressUntil = [&](const std::string& text, bool extended) {
        for (int press = 0; press < 10; ++press)
        {
            mPanel->peer->Send("amqp://system_Command_Value", text);
            if (WaitUntil(
                    [&] {
                        const auto board = sPlc->Chuck();
                        return board && (extended ? board->extended : board->retracted) &&
                               chuck->mIsExtended.GetValue() == extended;
                    },
                    std::chrono::seconds(5)))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(PressUntil(extend, true));
    EXPECT_TRUE(PressUntil(retract, false));
    EXPECT_TRUE(WaitUntil([&] { return sSide->status->CycleState.GetValue() == "DIAGNOSTICS_READY"; }));
    NUserManagement::GetInstance()->UserLevel.SetValue(0);
}
