// The whole system the way a lab uses it: the brokers on loopback, Velquo in
// simulation, the panel peer as the operator, a scripted lab host serving jobs.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DcsHostJob.h"
#include "DcsPeer.h"
#include "MjpegPeers.h"
#include "NDcsIo.h"
#include "NNetworkTools.h"
#include "NTcpConnection.h"
#include "OverlayPixels.h"
#include "PageSet.h"
#include "PanelPeerProcess.h"
#include "PanelPicture.h"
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

    vqxtest::PanelPeerProcess::Fields HomePage() { return velquotest::HomePage(*mPeer); }

    std::map<std::string, vqxtest::PanelPeerProcess::Fields> Pages(const std::set<std::string>& ids)
    {
        return velquotest::Pages(*mPeer, ids);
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
        UseLabHost(port);
        return host;
    }

    // Started, with the panel published and the machine start-up finished.
    void WaitUntilReady(Velquo& velquo, bool freshFolder)
    {
        ASSERT_TRUE(velquotest::WaitUntilReady(velquo, mFolder, *mPeer, freshFolder)) << velquo.Output();
    }

    void LogIn() { ASSERT_TRUE(velquotest::LogInAsTech(*mPeer)); }

    // The lab host on the Ethernet set, the blocker as its device: the README's example,
    // on the port the scripted host took.
    void UseLabHost(unsigned short port)
    {
        const std::string settings = velquotest::ReadmeLabHostSettings(port);
        ASSERT_FALSE(settings.empty());
        mFolder.Write("setup/commPreferences.xml", settings);
    }

    // Whether the lab host receives a request for the job within the time; the
    // host's other lines meanwhile are passed over.
    static bool HostAskedFor(DcsPeer::Peer& host, const std::string& job, int limitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            const std::optional<std::string> request = host.WaitFor("RECV REQ=", static_cast<int>(left.count()));
            if (!request)
                return false;
            if (request->find("|JOB=" + job) != std::string::npos)
                return true;
        }
    }

    // A job the lab host does not have is typed: the cycle shows that the download
    // failed and waits for the operator's answer.
    void FailADownload(Velquo& velquo, DcsPeer::Peer& host)
    {
        mPeer->Send("amqp://page_production_StringJobNumber_Value", "1234");
        EXPECT_TRUE(HostAskedFor(host, "1234", 60000));
        ASSERT_FALSE(
            velquotest::NextPanelValue(*mPeer, "page_cyclemessage_text_Value", "Unable to retrieve job from host")
                .empty())
            << velquo.Output();
    }

    // The host is asked for job 4711 and the job's values reach the panel.
    void ExpectDownloaded(Velquo& velquo, DcsPeer::Peer& host)
    {
        EXPECT_TRUE(HostAskedFor(host, "4711", 30000)) << velquo.Output();
        EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, "page_production_right_leftcol_IPD_Value", "32.0", 30).empty())
            << velquo.Output();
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
        ASSERT_TRUE(velquotest::LogInAsTech(*mPeer));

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

// The blank-to-block offsets of one lens (mm; In is +X on the right lens, Up is +Y).
struct Offsets
{
    double x;
    double y;
};

std::string Describe(const Offsets& offsets)
{
    return "(" + std::to_string(offsets.x) + ", " + std::to_string(offsets.y) + ")";
}

bool Near(const Offsets& a, const Offsets& b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// The offsets of the lens that the program wrote last to its standard output.
std::optional<Offsets> LastOffsetsLine(const std::string& output, char eye)
{
    const std::string text = eye == 'R' ? "Set Right Eye DxDy to " : "Set Left Eye DxDy to ";
    const size_t at = output.rfind(text);
    Offsets offsets{};
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at + text.size(), "%lf , %lf", &offsets.x, &offsets.y) != 2)
        return std::nullopt;
    return offsets;
}

// The lab's decentration of whole jobs (traces, bridge, pupil distances, heights,
// materials, sphere, lens types) reaches both lenses, the production page and the
// block on the overlay stream, whatever else the job carries; the frame centre
// decides when the job has no decentration labels. The operator's In/Out on the
// panel then moves the block.
TEST_F(SystemTest, TheLabsDecentrationStandsFromTheDownloadToTheBlock)
{
    struct Job
    {
        const char* number;
        std::set<std::string> dropped;
        std::vector<std::string> lines;
        Offsets right, left;
    };
    const DcsHostJob::FrameCentre centre = DcsHostJob::FrameCentreOffsets(400);
    const std::vector<Job> jobs = {
        // Single vision, each eye its own: X = BC - FB on the right, FB - BC on the
        // left; Y = BC - FB.
        {"801",
         {},
         {"LTYPE=SV;SV", "BCOCIN=3;2", "FBOCIN=1;0.5", "BCOCUP=2;1", "FBOCUP=0.5;0.25"},
         {2.0, 1.5},
         {-1.5, 0.75}},
        // Progressive: the segment labels before the optical-centre ones the job
        // carries too.
        {"802",
         {},
         {"LTYPE=PR;PR", "BCSGIN=4;2", "FBSGIN=1;0.5", "BCSGUP=3;2.5", "FBSGUP=1;0.5"},
         {3.0, 2.0},
         {-1.5, 2.0}},
        // No decentration labels: the frame centre, from the pupil distances and the
        // bridge, and from the OC heights.
        {"803",
         {"BCOCIN", "BCOCUP", "FBOCIN", "FBOCUP", "BCSGIN", "BCSGUP", "FBSGIN", "FBSGUP", "FCOCIN", "FCOCUP"},
         {"LTYPE=SV;SV"},
         {centre.rightX, centre.rightY},
         {centre.leftX, centre.leftY}},
    };
    fs::create_directories(mFolder.Path() / "hostjobs");
    for (const Job& job : jobs)
        DcsHostJob::WriteVariant((mFolder.Path() / "hostjobs" / (std::string(job.number) + ".job")).string(),
                                 job.number, job.dropped, job.lines);
    DcsPeer::Peer host("host", {"--listen", "0", "--jobs", (mFolder.Path() / "hostjobs").string(), "--sessions",
                                std::to_string(jobs.size() + 1)});
    const unsigned short port = host.ListeningPort();
    ASSERT_NE(port, 0);
    ASSERT_NO_FATAL_FAILURE(UseLabHost(port));
    Velquo velquo(mFolder, {});
    ASSERT_NO_FATAL_FAILURE(WaitUntilReady(velquo, true));
    ASSERT_NO_FATAL_FAILURE(LogIn());

    // What the panel holds: the last value received for each URI, the entries as
    // the production page was published with them (0, In, 0, Up) until a value comes.
    auto uri = [](char eye, const std::string& name) {
        return std::string("amqp://page_production_") + (eye == 'R' ? "right" : "left") + "_leftcol_" + name + "_Value";
    };
    std::map<std::string, std::string> panel;
    for (const char eye : {'R', 'L'})
        for (const auto& [name, value] :
             {std::make_pair("InOut_XDir__InOut", "0"), std::make_pair("InOut_XDir__XDir", "1"),
              std::make_pair("UpDown_YDir__UpDown", "0"), std::make_pair("UpDown_YDir__YDir", "1")})
            panel[uri(eye, name)] = value;
    // The production page's decentration of the eye (amount and direction) as offsets.
    auto panelOffsets = [&](char eye) {
        const std::string names[] = {"InOut_XDir__InOut", "InOut_XDir__XDir", "UpDown_YDir__UpDown",
                                     "UpDown_YDir__YDir"};
        const double h = std::atof(panel[uri(eye, names[0])].c_str());
        const double v = std::atof(panel[uri(eye, names[2])].c_str());
        const bool in = panel[uri(eye, names[1])] == "1";
        const bool up = panel[uri(eye, names[3])] == "1";
        return Offsets{(eye == 'R') == in ? h : -h, up ? v : -v};
    };
    auto panelShows = [&](char eye, const Offsets& expected) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;)
        {
            if (Near(panelOffsets(eye), expected, 0.001))
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            auto value = mPeer->Next("setValue", 1);
            if (!value.empty())
                panel[value["uri"]] = value["valueString"];
        }
    };
    // The block's centre on the overlay stream, once it is where expected or after
    // the last of a few pictures.
    const std::string pictures = (mFolder.Path() / "pictures").string();
    auto blockOnStream = [&](const Offsets& expected) {
        Offsets seen{NAN, NAN};
        for (int attempt = 0; attempt < 40 && !Near(seen, expected, 0.1); ++attempt)
        {
            fs::remove_all(pictures);
            fs::create_directories(pictures);
            const auto reply = hmitest::FetchMjpeg(8080, "/bgr", 1, pictures);
            if (reply.frames.size() != 1 ||
                !OverlayPixels::BlockCentreInPicture(cv::imread(reply.frames[0]), seen.x, seen.y))
                seen = {NAN, NAN};
        }
        return seen;
    };
    // The host's answer with the job, after the initialisation's.
    auto sentJob = [&](const std::string& number) {
        for (;;)
        {
            const auto sent = host.WaitFor("SENT ANS=", 60000);
            if (!sent || sent->find("|JOB=" + number + "|") != std::string::npos)
                return sent.has_value();
        }
    };

    for (const Job& job : jobs)
    {
        SCOPED_TRACE(job.number);
        mPeer->Send("amqp://page_production_StringJobNumber_Value", job.number);
        ASSERT_TRUE(sentJob(job.number)) << velquo.Output();
        ASSERT_TRUE(panelShows('R', job.right) && panelShows('L', job.left))
            << "right " << Describe(panelOffsets('R')) << ", left " << Describe(panelOffsets('L')) << "\n"
            << velquo.Output();
        // Both lenses hold the offsets the page shows.
        for (const auto& [eye, expected] : {std::make_pair('R', job.right), std::make_pair('L', job.left)})
        {
            const auto held = LastOffsetsLine(velquo.Output(), eye);
            ASSERT_TRUE(held) << eye;
            EXPECT_TRUE(Near(*held, expected, 0.001)) << eye << " " << Describe(*held);
        }

        // The block on the stream: the right lens's, then, after the eye is switched,
        // the left lens's.
        const Offsets rightBlock = blockOnStream(job.right);
        EXPECT_TRUE(Near(rightBlock, job.right, 0.1)) << "right block at " << Describe(rightBlock);
        mPeer->Send("amqp://page_production_Command_Value", "EYE");
        const Offsets leftBlock = blockOnStream(job.left);
        EXPECT_TRUE(Near(leftBlock, job.left, 0.1)) << "left block at " << Describe(leftBlock);

        // The operator's In/Out on the panel moves the left lens's block.
        const bool in = panel[uri('L', "InOut_XDir__XDir")] == "1";
        const Offsets moved{in ? -1.25 : 1.25, job.left.y};
        mPeer->Send(uri('L', "InOut_XDir__InOut"), "1.25");
        EXPECT_TRUE(velquotest::WaitUntil(
            [&] {
                const auto held = LastOffsetsLine(velquo.Output(), 'L');
                return held && Near(*held, moved, 0.001);
            },
            std::chrono::seconds(30)))
            << velquo.Output();
        const Offsets movedBlock = blockOnStream(moved);
        EXPECT_TRUE(Near(movedBlock, moved, 0.1)) << "moved block at " << Describe(movedBlock);
    }

    mPeer->Send("amqp://page_exit_Command_Value", "EXIT");
    EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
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
    velquo.Signal(SIGTERM);
    EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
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

// The widget field of a published page whose value URI ends in the suffix: the key of
// its value ("....currentValue.value"), empty when the page has none.
std::string FieldEndingIn(const vqxtest::PanelPeerProcess::Fields& page, const std::string& suffix)
{
    for (const auto& [key, value] : page)
    {
        const std::string uriKey = ".value_URI";
        if (key.size() > uriKey.size() && key.compare(key.size() - uriKey.size(), uriKey.size(), uriKey) == 0 &&
            value.size() > suffix.size() && value.compare(value.size() - suffix.size(), suffix.size(), suffix) == 0)
            return key.substr(0, key.size() - uriKey.size()) + ".value";
    }
    return std::string();
}

// Typing errors on the panel: each is refused with a line, the panel is given back
// the value held, and that value is the one the stored file keeps for the next start.
TEST_F(SystemTest, AMistypedSettingGoesBackToTheValueHeldWhichOutlivesTheRun)
{
    std::string timeoutUri;
    std::string shiftKey;
    std::string shiftUri;
    {
        Velquo velquo(mFolder, {});
        auto pages = Pages({"home", "cyclepreferences"});
        shiftKey = FieldEndingIn(pages["cyclepreferences"], "_XOffset_Value");
        ASSERT_FALSE(shiftKey.empty());
        shiftUri = pages["cyclepreferences"][shiftKey + "_URI"];
        timeoutUri = pages["home"]["pageHome.birdviewTimeout.value_URI"];
        ASSERT_FALSE(timeoutUri.empty());
        WaitUntilReady(velquo, true);
        ASSERT_NO_FATAL_FAILURE(LogIn());

        mPeer->Send(timeoutUri, "17");
        ASSERT_FALSE(velquotest::NextPanelValue(*mPeer, timeoutUri, "17").empty());
        mPeer->Send(shiftUri, "2.5");
        ASSERT_FALSE(velquotest::NextPanelValue(*mPeer, shiftUri, "2.500000").empty());
        const std::vector<std::pair<std::string, std::vector<std::string>>> mistyped{
            {timeoutUri, {"45", "1e999", "nan", "x"}}, {shiftUri, {"1e999", "nan", "-999", "x"}}};
        for (const auto& [uri, texts] : mistyped)
        {
            const std::string held = uri == timeoutUri ? "17" : "2.500000";
            for (const std::string& text : texts)
            {
                mPeer->Send(uri, text);
                EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, uri, held, 10).empty()) << uri << " <- " << text;
            }
        }
        EXPECT_TRUE(velquo.WaitFor("refused a write of " + timeoutUri + ": the value \"45\" is outside -1 to 30"));
        EXPECT_TRUE(velquo.WaitFor("refused a write of " + shiftUri + ": the value \"nan\" is not a number"));

        mPeer->Send("amqp://page_exit_Command_Value", "EXIT");
        EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
    }
    // Each element as stored: valid, with the value held.
    const std::string stored = mFolder.Read("setup/graphicalpreferences.xml");
    for (const auto& [name, value] : {std::make_pair("BirdViewTimeout", "17"), std::make_pair("XOffset", "2.500000")})
    {
        const size_t start = stored.find(std::string("<") + name + " ");
        const size_t end = stored.find(std::string("</") + name + ">", start);
        ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << stored;
        const std::string element = stored.substr(start, end - start);
        EXPECT_NE(element.find("valid=\"yes\""), std::string::npos) << element;
        EXPECT_EQ(element.substr(element.find('>') + 1), value) << element;
    }

    Velquo again(mFolder, {});
    auto pages = Pages({"home", "cyclepreferences"});
    EXPECT_EQ(pages["cyclepreferences"][shiftKey], "2.5");
    EXPECT_EQ(pages["home"]["pageHome.birdviewTimeout.value"], "17");
    WaitUntilReady(again, false);
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Finish(), 0) << again.Output();
}

TEST_F(SystemTest, AJobTypedRightAfterAFailedDownloadIsDismissedIsDownloaded)
{
    const std::unique_ptr<DcsPeer::Peer> host = LabHost();

    Velquo velquo(mFolder, {});
    WaitUntilReady(velquo, true);
    ASSERT_NO_FATAL_FAILURE(FailADownload(velquo, *host));
    mPeer->Send("amqp://page_cyclemessage_Response_Value", "OK");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    mPeer->Send("amqp://page_production_StringJobNumber_Value", "4711");
    ExpectDownloaded(velquo, *host);
    velquo.Signal(SIGTERM);
    EXPECT_EQ(velquo.Finish(), 0);
}

// A job entered while the message of a failed download waits for its answer is not
// taken (the cycle drops commands then): once the operator has answered, the panel
// says which job was not downloaded and why, and the job entered again is downloaded.
TEST_F(SystemTest, AJobEnteredWhileAFailedDownloadIsShownIsNamedOnThePanelAndDownloadedWhenEnteredAgain)
{
    const std::unique_ptr<DcsPeer::Peer> host = LabHost();

    Velquo velquo(mFolder, {});
    WaitUntilReady(velquo, true);
    ASSERT_NO_FATAL_FAILURE(FailADownload(velquo, *host));
    mPeer->Send("amqp://page_production_StringJobNumber_Value", "4711");
    ASSERT_TRUE(velquo.WaitFor("Ignore cycle command because currently displaying message")) << velquo.Output();
    mPeer->Send("amqp://page_cyclemessage_Response_Value", "OK");
    ASSERT_FALSE(velquotest::NextPanelValue(*mPeer, "page_cyclemessage_text_Value",
                                            "Job 4711 was not downloaded: it was entered while a message waited for "
                                            "an answer.",
                                            60)
                     .empty())
        << velquo.Output();
    // Nothing was asked of the lab host for it.
    EXPECT_FALSE(HostAskedFor(*host, "4711", 1000));
    mPeer->Send("amqp://page_cyclemessage_Response_Value", "OK");
    mPeer->Send("amqp://page_production_StringJobNumber_Value", "4711");
    ExpectDownloaded(velquo, *host);
    velquo.Signal(SIGTERM);
    EXPECT_EQ(velquo.Finish(), 0);
}

// While the chuck is extended the production stream shows the installation's picture
// of the block going into the chuck: as it is without a job, and labelled with the
// active eye and the job's number once a job is downloaded.
TEST_F(SystemTest, WhileTheChuckIsExtendedTheStreamShowsTheInstalledPictureOfTheInsert)
{
    const cv::Mat installed = cv::imread(VQX_SOURCE_DIR "/install/calImages/InsertBlock.png", cv::IMREAD_COLOR);
    ASSERT_EQ(installed.size(), cv::Size(768, 768));
    const std::unique_ptr<DcsPeer::Peer> host = LabHost();
    Velquo velquo(mFolder, {});
    WaitUntilReady(velquo, true);
    mPeer->Send("amqp://system_CurrentPage_Value", "production");
    mPeer->Send("amqp://page_production_Command_Value", "CYCLE_CHUCK");
    // The picture below the labels, as the stream's JPEG keeps it, and where the eye
    // letter (top right) and the job number (top left) are written, with or without
    // the details shown: places where the picture itself is light.
    const cv::Rect below(0, 300, 768, 468);
    const cv::Rect letter(560, 40, 150, 230);
    const cv::Rect number(20, 40, 160, 160);
    const auto like = [&](const cv::Mat& shown, const cv::Rect& area) {
        return cv::norm(shown(area), installed(area), cv::NORM_L1) < 2.0 * area.area() * installed.channels();
    };
    const auto darkest = [](const cv::Mat& picture, const cv::Rect& area) {
        double value = 0;
        cv::minMaxLoc(picture(area).reshape(1), &value);
        return value;
    };
    ASSERT_GT(darkest(installed, letter), 150);
    ASSERT_GT(darkest(installed, number), 150);
    const std::string frames = (mFolder.Path() / "frames").string();
    // The next frame of the stream that passes the check, within about 20 s.
    const auto shownWhen = [&](const std::function<bool(const cv::Mat&)>& check) {
        cv::Mat shown;
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            fs::remove_all(frames);
            fs::create_directories(frames);
            const auto reply = hmitest::FetchMjpeg(8080, "/bgr", 1, frames);
            shown = reply.frames.size() == 1 ? cv::imread(reply.frames[0], cv::IMREAD_COLOR) : cv::Mat();
            if (shown.size() == installed.size() && check(shown))
                return shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return shown;
    };
    const cv::Mat plain = shownWhen([&](const cv::Mat& shown) { return like(shown, below); });
    ASSERT_EQ(plain.size(), installed.size()) << velquo.Output();
    EXPECT_TRUE(like(plain, below));
    EXPECT_TRUE(like(plain, letter));
    EXPECT_TRUE(like(plain, number));

    mPeer->Send("amqp://page_production_StringJobNumber_Value", "4711");
    EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, "page_production_right_leftcol_IPD_Value", "32.0", 60).empty())
        << velquo.Output();
    const cv::Mat labelled = shownWhen([&](const cv::Mat& shown) {
        return like(shown, below) && darkest(shown, letter) < 60 && darkest(shown, number) < 60;
    });
    ASSERT_EQ(labelled.size(), installed.size()) << velquo.Output();
    EXPECT_TRUE(like(labelled, below));
    EXPECT_LT(darkest(labelled, letter), 60);
    EXPECT_LT(darkest(labelled, number), 60);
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
