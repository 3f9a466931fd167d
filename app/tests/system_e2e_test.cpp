// The whole system the way a lab uses it: the brokers on loopback, Velquo in
// simulation, the panel peer as the operator, a scripted lab host serving jobs.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DcsHostJob.h"
#include "DcsPeer.h"
#include "MjpegPeers.h"
#include "NDcsIo.h"
#include "NNetworkTools.h"
#include "NTcpConnection.h"
#include "PageSet.h"
#include "PanelPeerProcess.h"
#include "ProcessMemory.h"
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
        ASSERT_NO_FATAL_FAILURE(LogIn());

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

// A peer on the DCS port of the lab host that streams without ever ending a message
// is cut off at the largest message the protocol allows: the program's memory grows
// by no more than that and the connection's buffers, and comes back afterwards.
TEST_F(SystemTest, APeerStreamingWithoutAMessageEndIsCutOffAndTheMemoryStaysWithinTheBound)
{
    // The blocker waits for its lab host on a port of its own at its own address
    // (Connection Local).
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ASSERT_EQ(inet_pton(AF_INET, NNetworkTools::GetLocalIPV4Address().c_str(), &address.sin_addr), 1);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(probe);
    const unsigned short port = ntohs(address.sin_port);
    mFolder.Write("setup/commPreferences.xml", "<?xml version=\"1.0\"?>\n<root>\n  <Ethernet>\n"
                                               "    <PortEnabled valid=\"yes\" empty=\"no\">true</PortEnabled>\n"
                                               "    <DcsRoleType valid=\"yes\" empty=\"no\">0</DcsRoleType>\n"
                                               "    <Connection valid=\"yes\" empty=\"no\">4</Connection>\n"
                                               "    <Port valid=\"yes\" empty=\"no\">" +
                                                   std::to_string(port) + "</Port>\n  </Ethernet>\n</root>\n");

    Velquo velquo(mFolder, {});
    WaitUntilReady(velquo, true);
    int peer = -1;
    ASSERT_TRUE(velquotest::WaitUntil([&] {
        if (peer < 0)
            peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            return true;
        close(peer);
        peer = -1;
        return false;
    })) << velquo.Output();
    const pid_t pid = velquo.Pid();
    // The connection is made and has its buffers before the peak is taken.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(vqxtest::ResetPeak(pid));
    const long before = vqxtest::ResidentKb(pid);

    const std::size_t stream = 100 * 1024 * 1024;
    const std::string piece(1024 * 1024, 'x');
    std::size_t sent = 0;
    while (sent < stream)
    {
        const ssize_t count = send(peer, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (count <= 0)
            break;
        sent += static_cast<std::size_t>(count);
    }
    close(peer);
    EXPECT_LT(sent, stream / 4);
    EXPECT_TRUE(velquotest::WaitUntil([&] {
        return mFolder.Read("logs/comm.log")
                   .find("DcsTcpServer: The peer sent more than the " + std::to_string(NDcsIo::MAX_MESSAGE_BYTES) +
                         " bytes a message may hold: connection ended") != std::string::npos;
    })) << mFolder.Read("logs/comm.log");
    const long bound = static_cast<long>(NDcsIo::MAX_MESSAGE_BYTES + NUtils::NTcpConnection::BUFFER_SIZE) / 1024;
    if (vqxtest::kPlainMemory)
    {
        EXPECT_LT(vqxtest::PeakKb(pid) - before, bound + 4096);
        EXPECT_LT(vqxtest::ResidentKb(pid) - before, 4096);
    }
}

// The panel's broker killed and started again on its port under a running machine:
// a panel service that starts afresh with it sees the machine as it is, with every
// page, the heartbeat and the job on the production page. The job number itself is
// drawn into the overlay image, not sent as a value: the job shows by its own values.
TEST(PanelBrokerRestartTest, AFreshPanelAfterTheBrokerCameBackSeesThePagesTheHeartbeatAndTheJob)
{
    if (!vqxtest::AmqpBrokerFromEnvironment())
        GTEST_SKIP() << "run through scripts/with-brokers.sh";
    vqxtest::PrivateAmqpNode node;
    const vqxtest::AmqpBroker broker{"127.0.0.1", node.Start()};
    ASSERT_NE(broker.port, 0) << "private RabbitMQ node did not start";
    setenv("UXWIRE_AMQP_URL", broker.Url().c_str(), 1);
    const std::string script = VQX_SOURCE_DIR "/uxwire/tests/peer/panel_peer.py";
    WorkingFolder folder;
    folder.Write("savedJobs/4711.job", DcsHostJob::Frame(400));
    // The job's pupil distances (32 and 31.5 mm) on the production page, in either order.
    auto jobShown = [](vqxtest::PanelPeerProcess& peer, double seconds) {
        std::set<std::string> missing{"page_production_right_leftcol_IPD_Value=32.0",
                                      "page_production_left_leftcol_IPD_Value=31.5"};
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!missing.empty() && std::chrono::steady_clock::now() < end)
        {
            auto value = peer.Next("setValue", 5);
            const std::string seen = value["uri"] + "=" + value["valueString"].substr(0, 4);
            missing.erase(seen.substr(seen.rfind('/') + 1));
        }
        return missing.empty();
    };

    auto peer = std::make_unique<vqxtest::PanelPeerProcess>(broker, script, UXWIRE_GEN_PY);
    Velquo velquo(folder, {});
    ASSERT_TRUE(velquo.WaitFor("Start Cycle")) << velquo.Output();
    ASSERT_TRUE(velquotest::ConfirmRestoredProcessFiles(*peer)) << velquo.Output();
    ASSERT_TRUE(velquotest::WaitUntil([&] { return !folder.Exists("logs/StartupLog.log"); })) << velquo.Output();
    peer->Send("amqp://page_production_StringJobNumber_Value", "4711");
    ASSERT_TRUE(jobShown(*peer, 120)) << velquo.Output();

    peer.reset();
    node.Kill();
    ASSERT_EQ(node.Start(), broker.port);
    const auto back = std::chrono::steady_clock::now();
    peer = std::make_unique<vqxtest::PanelPeerProcess>(broker, script, UXWIRE_GEN_PY);
    std::vector<std::string> pages;
    for (auto page = peer->Next("publishPage", 30); !page.empty(); page = peer->Next("publishPage", 1))
        pages.push_back(page["id"]);
    std::vector<std::string> expected = PageSet::kPublicationOrder;
    expected.push_back("connectionlost");
    EXPECT_EQ(pages, expected) << velquo.Output();
    const auto heartbeat = peer->Next("newHeartbeat", 30);
    EXPECT_EQ(heartbeat.count("appId") ? heartbeat.at("appId") : "", "Velquo");
    EXPECT_TRUE(jobShown(*peer, 30));
    EXPECT_LT(std::chrono::steady_clock::now() - back, std::chrono::seconds(30));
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
