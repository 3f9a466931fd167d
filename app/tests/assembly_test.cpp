#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// Setup files as a power cut, a lost disk block, wrong rights or a misplaced FIFO
// leave them: the program starts on their defaults, keeps each aside with its
// values, logs it and tells the operator. The machine file stays whole: without it
// the machine would leave simulation and look for its I/O controller's broker.
TEST_F(AssemblyTest, SetupFilesThatCannotBeReadAreKeptAsideAndNamedToTheOperator)
{
    WorkingFolder folder;
    const std::string head = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root>";
    const std::string camera = head + "<ExposureuSec valid=\"yes\" empty=\"no\">1234</ExposureuSec></root>\n";
    std::string config = head + "<XRatio valid=\"yes\" empty=\"no\">12.345</XRatio></root>\n";
    config.resize(config.size() - 5);
    std::string light = head + "<Intensity valid=\"yes\" empty=\"no\">77</Intensity></root>\n";
    light.replace(light.size() - 8, 8, std::string(8, '\0'));
    folder.Write("setup/camera.xml", camera);
    folder.Write("setup/Config.xml", config);
    folder.Write("setup/light_settings.xml", light);
    ASSERT_EQ(mkfifo((folder.Path() / "setup/userpreferences.xml").c_str(), 0600), 0);
    // Root reads any file: as root, the program runs as "nobody" in a folder of its
    // own, but for the camera's file.
    const fs::path cameraFile = folder.Path() / "setup/camera.xml";
    std::vector<std::string> launcher;
    if (geteuid() == 0)
    {
        const uid_t nobody = 65534;
        ASSERT_EQ(chown(folder.Path().c_str(), nobody, nobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
            ASSERT_EQ(lchown(entry.path().c_str(), nobody, nobody), 0) << entry.path();
        ASSERT_EQ(chown(cameraFile.c_str(), 0, 0), 0);
        fs::permissions(cameraFile, fs::perms::owner_read | fs::perms::owner_write);
        launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    else
    {
        fs::permissions(cameraFile, fs::perms::none);
    }

    Velquo velquo(folder, {}, launcher);
    ASSERT_TRUE(velquo.WaitFor("Start Cycle")) << velquo.Output();
    ASSERT_TRUE(velquotest::ConfirmRestoredProcessFiles(*mPeer)) << velquo.Output();
    auto message = velquotest::NextPanelValue(*mPeer, "page_cyclemessage_text_Value", "Some setup files could not");
    ASSERT_FALSE(message.empty()) << velquo.Output();
    mPeer->Send("amqp://page_cyclemessage_Response_Value", "OK");
    EXPECT_TRUE(velquotest::WaitUntil([&] { return !folder.Exists("logs/StartupLog.log"); })) << velquo.Output();
    velquo.Signal(SIGTERM);
    EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();

    if (geteuid() != 0)
        fs::permissions(folder.Path() / "setup/camera.xml.bad", fs::perms::owner_read);
    EXPECT_EQ(folder.Read("setup/camera.xml.bad"), camera);
    EXPECT_EQ(folder.Read("setup/Config.xml.bad"), config);
    EXPECT_EQ(folder.Read("setup/light_settings.xml.bad"), light);
    EXPECT_TRUE(fs::is_fifo(folder.Path() / "setup/userpreferences.xml.bad"));
    const std::string log = folder.Read("logs/sys.log");
    for (const char* file : {"camera.xml", "Config.xml", "light_settings.xml", "userpreferences.xml"})
    {
        EXPECT_NE(message["valueString"].find("./setup/" + std::string(file)), std::string::npos)
            << message["valueString"];
        EXPECT_NE(log.find("./setup/" + std::string(file) + " is unreadable"), std::string::npos) << log;
    }
    // The program ran on the defaults and saved them.
    EXPECT_NE(folder.Read("setup/camera.xml").find(">1000</ExposureuSec>"), std::string::npos);
    EXPECT_NE(folder.Read("setup/Config.xml").find(">11.263000</XRatio>"), std::string::npos);
    EXPECT_NE(folder.Read("setup/light_settings.xml").find(">100.000000</Intensity>"), std::string::npos);
    EXPECT_NE(folder.Read("setup/userpreferences.xml").find(">true</NumericalKeyPad>"), std::string::npos);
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
