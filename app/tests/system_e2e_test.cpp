// The whole system the way a lab uses it: the brokers on loopback, Velquo in
// simulation, the panel peer as the operator, a scripted lab host serving jobs.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "DcsHostJob.h"
#include "DcsPeer.h"
#include "MjpegPeers.h"
#include "PanelPeerProcess.h"
#include "PanelPicture.h"
#include "ReadmeBlocks.h"
#include "StreamPortLock.h"
#include "VelquoProcess.h"

VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock);

namespace
{
namespace fs = std::filesystem;
using velquotest::Velquo;
using velquotest::WorkingFolder;

const char* const kUsers = "amqp://pagehome_usr_Management__";

class SystemTest : public ::testing::Test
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
        // The exit page ends the program with "pkill Velquo", which on a shared test
        // machine would end every program of that name: a stand-in on the path ends
        // only the program that ran it.
        mFolder.Write("bin/pkill", "#!/bin/sh\n[ \"$1\" = Velquo ] && kill -TERM $PPID\nexit 0\n");
        fs::permissions(mFolder.Path() / "bin/pkill", fs::perms::owner_all);
        static const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", ((mFolder.Path() / "bin").string() + ":" + path).c_str(), 1);
    }

    // The published home page's fields (skipping the other pages).
    vqxtest::PanelPeerProcess::Fields HomePage()
    {
        for (;;)
        {
            auto page = mPeer->Next("publishPage", 120);
            if (page.empty() || page["id"] == "home")
                return page;
        }
    }

    // The scripted lab host serving job 4711 (a whole job as a lab sends it) from
    // "hostjobs/", and Velquo set up as its device: the README's example, on the port
    // the host took.
    std::unique_ptr<DcsPeer::Peer> LabHost()
    {
        fs::create_directories(mFolder.Path() / "hostjobs");
        DcsHostJob::Packet(400)->WritePacket((mFolder.Path() / "hostjobs/4711.job").string(), false);
        auto host = std::make_unique<DcsPeer::Peer>(
            "host", std::vector<std::string>{"--listen", "0", "--jobs", (mFolder.Path() / "hostjobs").string(),
                                             "--sessions", "3"});
        const unsigned short port = host->ListeningPort();
        EXPECT_NE(port, 0);
        std::string settings = velquotest::ReadmeBlock("<Connection valid=\"yes\" empty=\"no\">5</Connection>");
        const std::string readmePort = ">33512</Port>";
        EXPECT_NE(settings.find(readmePort), std::string::npos) << settings;
        if (settings.find(readmePort) != std::string::npos)
            settings.replace(settings.find(readmePort), readmePort.size(), ">" + std::to_string(port) + "</Port>");
        mFolder.Write("setup/commPreferences.xml", settings);
        return host;
    }

    // Started, with the panel published and the machine start-up finished.
    void WaitUntilReady(Velquo& velquo, bool freshFolder)
    {
        ASSERT_TRUE(velquo.WaitFor("Start Cycle")) << velquo.Output();
        if (freshFolder)
        {
            ASSERT_TRUE(velquotest::ConfirmRestoredProcessFiles(*mPeer)) << velquo.Output();
        }
        ASSERT_TRUE(velquotest::WaitUntil([&] { return !mFolder.Exists("logs/StartupLog.log"); })) << velquo.Output();
    }

    // The program applies each panel write on a thread of its own, so writes sent at
    // once may take effect in any order: each one is sent once the one before has
    // come back to the panel, as an operator's typing and pressing come one by one.
    void LogIn()
    {
        mPeer->Send(std::string(kUsers) + "UserSelection_Value", "1");
        ASSERT_FALSE(velquotest::NextPanelValue(*mPeer, "pagehome_usr_Management__UserSelection_Value", "1").empty());
        mPeer->Send(std::string(kUsers) + "Password_Value", "514066");
        ASSERT_FALSE(velquotest::NextPanelValue(*mPeer, "pagehome_usr_Management__Password_Value", "514066").empty());
        mPeer->Send(std::string(kUsers) + "Command_Value", "VERIFY");
        EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, "pagehome_usr_Management__UserLevel_Value", "1").empty());
    }

    WorkingFolder mFolder;
    std::unique_ptr<vqxtest::PanelPeerProcess> mPeer;
};

TEST_F(SystemTest, AJobFromTheLabHostReachesTheProductionPageAndTheSettingsOutliveTheRun)
{
    const std::unique_ptr<DcsPeer::Peer> host = LabHost();

    std::string timeoutUri;
    {
        Velquo velquo(mFolder, {});
        auto home = HomePage();
        timeoutUri = home["pageHome.birdviewTimeout.value_URI"];
        ASSERT_FALSE(timeoutUri.empty());
        WaitUntilReady(velquo, true);
        ASSERT_NO_FATAL_FAILURE(LogIn());

        mPeer->Send(timeoutUri, "17");
        mPeer->Send("amqp://page_production_StringJobNumber_Value", "4711");
        EXPECT_TRUE(host->WaitFor("SENT ", 60000));
        // The job's own values reach the panel.
        // The job's pupil distances (32 and 31.5 mm) on the production page.
        EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, "page_production_right_leftcol_IPD_Value", "32.0").empty())
            << velquo.Output();
        EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, "page_production_left_leftcol_IPD_Value", "31.5").empty());

        const std::string frames = (mFolder.Path() / "frames").string();
        fs::create_directories(frames);
        const auto reply = hmitest::FetchMjpeg(8080, "/bgr", 1, frames);
        EXPECT_EQ(reply.status, 200) << reply.error;
        ASSERT_EQ(reply.frames.size(), 1u) << reply.error;
        EXPECT_GT(fs::file_size(reply.frames[0]), 100u);

        mPeer->Send("amqp://page_exit_Command_Value", "EXIT");
        EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
    }
    EXPECT_NE(mFolder.Read("setup/graphicalpreferences.xml").find(">17</BirdViewTimeout>"), std::string::npos);

    // The second start publishes what the first one saved.
    Velquo again(mFolder, {});
    EXPECT_EQ(HomePage()["pageHome.birdviewTimeout.value"], "17");
    WaitUntilReady(again, false);
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Finish(), 0) << again.Output();
}

TEST_F(SystemTest, AKillDuringSettingChangesLeavesEverySetupFileLoadable)
{
    std::string timeoutUri;
    {
        Velquo velquo(mFolder, {});
        timeoutUri = HomePage()["pageHome.birdviewTimeout.value_URI"];
        ASSERT_FALSE(timeoutUri.empty());
        WaitUntilReady(velquo, true);
        for (int i = 0; i < 100; ++i)
            mPeer->Send(timeoutUri, std::to_string(i % 30));
        velquo.Signal(SIGKILL);
        EXPECT_EQ(velquo.Finish(), -1);
    }
    // Every setup file is whole: some hold more than one top-level element, so each is
    // read as a fragment.
    std::vector<std::string> check{"/usr/bin/python3", "-c",
                                   "import re, sys, xml.etree.ElementTree as E\n"
                                   "for f in sys.argv[1:]:\n"
                                   "    t = open(f, encoding='utf-8-sig').read()\n"
                                   "    t = re.sub(r'^\\s*<\\?xml[^>]*\\?>', '', t)\n"
                                   "    try:\n"
                                   "        assert t.strip(), 'empty'\n"
                                   "        E.fromstring('<w>' + t + '</w>')\n"
                                   "    except Exception as e:\n"
                                   "        print(f, e)\n"};
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(mFolder.Path() / "setup"))
        if (entry.path().extension() == ".xml")
        {
            check.push_back(entry.path().string());
            ++count;
        }
    ASSERT_GT(count, 10u);
    vqxtest::ChildProcess parse(check, true);
    EXPECT_EQ(parse.ReadAll(), "");
    EXPECT_EQ(parse.Wait(), 0);

    // The next start takes every file as it is: nothing is restored from the factory
    // set, and the setting holds one of the values sent (or the one before).
    Velquo again(mFolder, {});
    const std::string value = HomePage()["pageHome.birdviewTimeout.value"];
    EXPECT_TRUE(value == "5" || (std::atoi(value.c_str()) >= 0 && std::atoi(value.c_str()) < 30)) << value;
    WaitUntilReady(again, false);
    EXPECT_EQ(again.Output().find("Some process data files have been restored"), std::string::npos);
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Finish(), 0);
}

TEST_F(SystemTest, AJobTypedRightAfterAFailedDownloadIsDismissedIsDownloaded)
{
    const std::unique_ptr<DcsPeer::Peer> host = LabHost();

    Velquo velquo(mFolder, {});
    WaitUntilReady(velquo, true);
    mPeer->Send("amqp://page_production_StringJobNumber_Value", "1234");
    EXPECT_TRUE(host->WaitFor("SENT ANS=", 60000));
    ASSERT_FALSE(
        velquotest::NextPanelValue(*mPeer, "page_cyclemessage_text_Value", "Unable to retrieve job from host").empty())
        << velquo.Output();
    mPeer->Send("amqp://page_cyclemessage_Response_Value", "OK");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    mPeer->Send("amqp://page_production_StringJobNumber_Value", "4711");
    EXPECT_TRUE(host->WaitFor("RECV REQ=", 30000)) << velquo.Output();
    EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, "page_production_right_leftcol_IPD_Value", "32.0", 30).empty())
        << velquo.Output();
    velquo.Signal(SIGTERM);
    EXPECT_EQ(velquo.Finish(), 0);
}
// Once the cycle is ready the bird view shows the installation's own picture of
// the waiting machine.
TEST_F(SystemTest, TheBirdViewShowsTheInstalledPictureOfTheIdleMachineInReady)
{
    Velquo velquo(mFolder, {});
    WaitUntilReady(velquo, true);
    auto image = velquotest::NextPanelValue(*mPeer, "page_bird_view_ImageString", "png64.", 30);
    ASSERT_FALSE(image.empty()) << velquo.Output();
    const cv::Mat shown = hmitest::Shown(image["valueString"]);
    const cv::Mat installed = cv::imread(VQX_SOURCE_DIR "/install/calImages/MACHINE_IDLE.png", cv::IMREAD_COLOR);
    ASSERT_FALSE(installed.empty());
    ASSERT_EQ(shown.size(), installed.size());
    ASSERT_EQ(shown.type(), installed.type());
    EXPECT_EQ(cv::norm(shown, installed, cv::NORM_INF), 0.0);
    EXPECT_EQ(velquo.Output().find("PageBirdView: picture"), std::string::npos) << velquo.Output();
    velquo.Signal(SIGTERM);
    EXPECT_EQ(velquo.Finish(), 0);
}
// The frame store as a lab fills it while the machine runs: a job naming a frame it
// lacks leaves one line saying what was looked for where, and once the lab has
// added the frame's file the next job naming it gets the stored records. The DCS
// log of such downloads holds no error.
TEST_F(SystemTest, AFrameFileAddedWhileRunningServesTheNextJobAndAMissIsLoggedOnce)
{
    const std::unique_ptr<DcsPeer::Peer> host = LabHost();
    std::string job = mFolder.Read("hostjobs/4711.job");
    for (const auto& [from, to] :
         std::vector<std::pair<std::string, std::string>>{{"JOB=4711", "JOB=4712"},
                                                          {"FMFR=Acme/Frames", "FMFR=\"Optica\""},
                                                          {"FRAM=Aviator", "FRAM=\"Round\""},
                                                          {"EYESIZ=52", "EYESIZ=48"}})
    {
        ASSERT_NE(job.find(from), std::string::npos) << from;
        job.replace(job.find(from), from.size(), to);
    }
    mFolder.Write("hostjobs/4712.job", job);
    const std::string miss = "Store folder \"Frames\" holds nothing for manufacturer \"Optica\", model \"Round\", "
                             "eye size \"48\"";
    const auto count = [&](const std::string& text) {
        const std::string log = mFolder.Read("logs/dcs.log");
        size_t lines = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++lines;
        return lines;
    };

    Velquo velquo(mFolder, {});
    WaitUntilReady(velquo, true);
    mPeer->Send("amqp://page_production_StringJobNumber_Value", "4712");
    EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, "page_production_right_leftcol_DBL_Value", "18").empty())
        << velquo.Output();
    // The next job is typed once the cycle has finished this one: the production page
    // clears the tray for it on the panel's thread.
    EXPECT_TRUE(velquotest::WaitUntil([&] {
        return mFolder.Read("logs/cycle.log").find("End execution of state: DOWNLOAD_JOB") != std::string::npos;
    }));
    EXPECT_TRUE(velquotest::WaitUntil([&] { return count(miss) > 0; })) << mFolder.Read("logs/dcs.log");
    EXPECT_EQ(count(miss), 1u);
    EXPECT_EQ(count("[ERR]"), 0u) << mFolder.Read("logs/dcs.log");

    mFolder.Write("Frames/OPTICA/round-48.frame", "FMFR=OPTICA\nFRAM=ROUND\nEYESIZ=48\nDBL=21\n");
    mPeer->Send("amqp://page_production_StringJobNumber_Value", "4712");
    EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, "page_production_right_leftcol_DBL_Value", "21").empty())
        << velquo.Output();
    EXPECT_EQ(count(miss), 1u);
    EXPECT_EQ(count("[ERR]"), 0u) << mFolder.Read("logs/dcs.log");
    velquo.Signal(SIGTERM);
    EXPECT_EQ(velquo.Finish(), 0);
}
} // namespace
