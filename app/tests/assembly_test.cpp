#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "CycleTestFolder.h"
#include "NMachine.h"
#include "NTray.h"
#include "PageSet.h"
#include "PanelPeerProcess.h"
#include "StreamPortLock.h"
#include "SystemVQX.h"
#include "VelquoProcess.h"

VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock);

namespace
{
namespace fs = std::filesystem;
using velquotest::Velquo;
using velquotest::WorkingFolder;

class TrayTest : public CycleTestFolder
{
};

TEST_F(TrayTest, BothLensesOfferTheThreeLensTypesFixedTogetherOnSingleVision)
{
    fs::copy(fs::path(VQX_SOURCE_DIR) / "install", ".", fs::copy_options::recursive);
    WriteFile("setup/machine.xml", WorkingFolder::MachineXml("true"));
    setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);
    {
        SystemVQX system;
        system.mMachine = new NMachine(true);
        system.CreateTray();
        ASSERT_NE(system.mTray, nullptr);
        NJob::NLens& right = system.mTray->RightLens;
        NJob::NLens& left = system.mTray->LeftLens;
        for (NJob::NLens* lens : {&right, &left})
        {
            ASSERT_EQ(lens->DCSLType.GetNumberOfItems(), 3u);
            EXPECT_EQ(lens->DCSLType.GetId(), 1);
            EXPECT_FALSE(lens->DCSLType.mEnabled);
        }
        EXPECT_EQ(system.mTray->mFrame.RightEye.GetToolSelection(), system.mRightToolSelection);
        EXPECT_EQ(system.mTray->mFrame.LeftEye.GetToolSelection(), system.mLeftToolSelection);
        right.DCSLType.GoToID(4, NListParam::CHANGE_SELECTED);
        EXPECT_EQ(left.DCSLType.GetId(), 4);
    }
    // The assembly's end shut the setup store down: the settings are on disk.
    EXPECT_TRUE(fs::exists("setup/commPreferences.xml"));
}

// The program in a normal run against the run's broker, with the panel peer on the
// other side of the panel queues.
class AssemblyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto broker = vqxtest::AmqpBrokerFromEnvironment();
        if (!broker)
            GTEST_SKIP() << "no RabbitMQ node: run the tests through scripts/with-brokers.sh";
        setenv("UXWIRE_AMQP_URL", broker->Url().c_str(), 1);
        mPeer = std::make_unique<vqxtest::PanelPeerProcess>(*broker, VQX_SOURCE_DIR "/uxwire/tests/peer/panel_peer.py",
                                                            UXWIRE_GEN_PY);
    }

    std::unique_ptr<vqxtest::PanelPeerProcess> mPeer;
};

TEST_F(AssemblyTest, PublishesGlobalValuesThenThePagesInOrderThenStartsTheCycle)
{
    WorkingFolder folder;
    Velquo velquo(folder, {});

    auto first = mPeer->Next("publishString", 120);
    EXPECT_EQ(first["value_URI"], "amqp://system_CurrentPage_Value");
    EXPECT_EQ(first["value"], "cyclemessage");
    EXPECT_EQ(mPeer->Next("publishString")["value_URI"], "amqp://system_Command_Value");

    // Every page in the panel's order, the connection-lost page last.
    std::vector<std::string> pages = PageSet::kPublicationOrder;
    pages.push_back("connectionlost");
    for (const std::string& id : pages)
        EXPECT_EQ(mPeer->Next("publishPage")["id"], id);
    EXPECT_EQ(mPeer->Next("publishPage", 1)["id"], "");
    EXPECT_EQ(mPeer->Next("newHeartbeat")["appId"], "Velquo");

    // The cycle starts only once the panel is there, and gets through the machine
    // start-up: the start-up counter is gone.
    ASSERT_TRUE(velquo.WaitFor("Start Cycle"));
    ASSERT_TRUE(velquotest::ConfirmRestoredProcessFiles(*mPeer));
    EXPECT_NE(velquo.Output().find("create consumer and connect to ux"), std::string::npos);
    EXPECT_NE(velquo.Output().find("After CyclePreferences"), std::string::npos);
    EXPECT_TRUE(velquotest::WaitUntil([&] { return !folder.Exists("logs/StartupLog.log"); })) << velquo.Output();

    velquo.Signal(SIGTERM);
    EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
}

TEST(ConnectorFailureTest, APanelBrokerThatCannotBeReachedEndsTheStartUpWithAnError)
{
    setenv("UXWIRE_AMQP_URL", "amqp://127.0.0.1:1/", 1);
    WorkingFolder folder;
    Velquo velquo(folder, {});
    EXPECT_EQ(velquo.Finish(), 255) << velquo.Output();
    EXPECT_NE(velquo.Output().find("Error in hmi creation "), std::string::npos);
    EXPECT_EQ(velquo.Output().find("Start Cycle"), std::string::npos);
}
} // namespace
