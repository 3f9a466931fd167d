// The whole system the way a lab uses it: the brokers on loopback, Velquo in
// simulation, the panel peer as the operator, a scripted lab host serving jobs.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DcsHostJob.h"
#include "DcsPeer.h"
#include "MjpegPeers.h"
#include "PanelPeerProcess.h"
#include "ReadmeBlocks.h"
#include "StreamPortLock.h"
#include "VelquoProcess.h"

VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock);

namespace
{
namespace fs = std::filesystem;
using velquotest::Velquo;
using velquotest::WorkingFolder;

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

    WorkingFolder mFolder;
    std::unique_ptr<vqxtest::PanelPeerProcess> mPeer;
};

TEST_F(SystemTest, AJobFromTheLabHostReachesTheProductionPageAndTheSettingsOutliveTheRun)
{
    fs::create_directories(mFolder.Path() / "hostjobs");
    DcsHostJob::Packet(400)->WritePacket((mFolder.Path() / "hostjobs/4711.job").string(), false);
    DcsPeer::Peer host("host", {"--listen", "0", "--jobs", (mFolder.Path() / "hostjobs").string(), "--sessions", "3"});
    const unsigned short port = host.ListeningPort();
    ASSERT_NE(port, 0);
    // The lab host on the Ethernet set, the blocker as its device: the README's example,
    // on the port the scripted host took.
    std::string settings = velquotest::ReadmeBlock("<Connection valid=\"yes\" empty=\"no\">5</Connection>");
    const std::string readmePort = ">33512</Port>";
    ASSERT_NE(settings.find(readmePort), std::string::npos) << settings;
    settings.replace(settings.find(readmePort), readmePort.size(), ">" + std::to_string(port) + "</Port>");
    mFolder.Write("setup/commPreferences.xml", settings);

    std::string timeoutUri;
    {
        Velquo velquo(mFolder, {});
        auto home = HomePage();
        timeoutUri = home["pageHome.birdviewTimeout.value_URI"];
        ASSERT_FALSE(timeoutUri.empty());
        WaitUntilReady(velquo, true);
        ASSERT_TRUE(velquotest::LogInAsTech(*mPeer));

        mPeer->Send(timeoutUri, "17");
        mPeer->Send("amqp://page_production_StringJobNumber_Value", "4711");
        EXPECT_TRUE(host.WaitFor("SENT ", 60000));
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
} // namespace
