/*
 * Runs the blocker's side of a lab session against a scripted host over TCP, an announced link and
 * a serial line, and over a plain file link without a host. A session goes from opening the link
 * through initialisation, which yields the request identifier, to job download and upload, with
 * each packet confirmed by the receiver. Downloads can take frame and drill data from the folder
 * stores, which must be loaded before a merge is tried. Errors are compared by their identifier,
 * and the host's RECV, SENT and CONFIRM lines show what really crossed the link. Files are read
 * and written by relative paths, so the tests share folder names such as hostJobs, uploads and
 * temp.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DcsSessionSupport.h"
#include "DcsTestSupport.h"
#include "FileEnvironment.h"
#include "NDcsConnectionToHost.h"
#include "NDcsConnectionToLocalFile.h"
#include "NDcsDrillDatabase.h"
#include "NDcsFile.h"
#include "NDcsFrameDatabase.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"
#include "NDcsTcp.h"
#include "NTray.h"
#include "NetTestSupport.h"
#include "peer/DcsPeer.h"

namespace
{
VQX_FILE_ENVIRONMENT(new nettest::TempFolderEnvironment);

using DcsTest::ThrownId;

using DcsSession::WriteLines;

std::string Read(const std::string& path)
{
    return nettest::ReadFile(path);
}

// A lab host listening on loopback and the blocker's connection to it.
struct TcpSession
{
    // The common arguments go in front of those of the caller. The host is started first because
    // its port, picked by the system for port 0, must be in the options before the connection is
    // built.
    explicit TcpSession(std::vector<std::string> hostArgs, NDcsEnvironment environment = {})
        : options(DCS_OPTIONS_ETHERNET)
    {
        hostArgs.insert(hostArgs.begin(), {"--listen", "0", "--jobs", "hostJobs", "--uploads", "uploads"});
        host = std::make_unique<DcsPeer::Peer>("host", hostArgs);
        const unsigned short port = host->ListeningPort();
        DcsSession::Ethernet(options, NDcsOptions::CONNECTION_REMOTE, port);
        // An environment without an address is replaced as a whole. A caller who changes retries,
        // timeouts or the initialisation type must therefore start from one that has its address
        // set, or the changes are lost.
        if (environment.mAddress.empty())
            environment = DcsSession::Environment(NDcsOptions::CONNECTION_REMOTE, "127.0.0.1");
        connection = std::make_unique<NDcsConnectionToHost>(environment, &options);
        connection->ClearIOPointers();
        connection->InitIOForConnectionToHost();
    }

    // Destroyed after the connection, which is given its address.
    NDcsOptions options;
    std::unique_ptr<DcsPeer::Peer> host;
    std::unique_ptr<NDcsConnectionToHost> connection;
};

struct Stores
{
    // The records to keep are defined before Resume starts the stores. The constructor returns
    // only after waiting for both to report loaded, so a merge does not run against a half-read
    // folder.
    Stores() : frames("Frames", 10000, ".frame"), drills("Drill", 10000, ".drill")
    {
        frames.DefineRecordsToStore();
        drills.DefineRecordsToStore();
        frames.Resume();
        drills.Resume();
        EXPECT_TRUE(nettest::WaitUntil([this] { return frames.IsLoaded() && drills.IsLoaded(); }));
    }
    NDcsFrameDatabase frames;
    NDcsDrillDatabase drills;
};

TEST(LabHostSession, InitialiseDownloadWithFrameMergeAndUpload)
{
    WriteLines("hostJobs/123.job", {"JOB=123", "FMFR=Acme", "FRAM=XY12", "EYESIZ=52", "DBL=18", "HBOX=40"});
    // Differs from the job on purpose: HBOX is 50 here and 40 in the job, and VBOX is missing
    // there. The merged job must show 50 and 30.
    WriteLines("Frames/ACME/XY12-52.frame", {"FMFR=Acme", "FRAM=XY12", "EYESIZ=52", "HBOX=50", "VBOX=30"});
    // Built after the frame file is written, so that the first load finds it.
    Stores stores;
    TcpSession session({});
    session.options.StripLeadingZeros.SetValue(true);
    NDcsConnectionToHost& host = *session.connection;
    ASSERT_TRUE(nettest::WaitUntil([&] { return host.IsReady(); }));

    host.InitializeIfNeeded();
    // The identifier assigned during initialisation. Later requests carry it, as REQ=417.
    EXPECT_EQ(host.mRequestId, 417u);
    EXPECT_EQ(host.GetTraceFormat(), 1);
    // The blocker's own answer to the host: the trace and drill formats it offers and, between DEF
    // and ENDDEF, the list of record labels.
    const auto answer = session.host->WaitFor("RECV ANS=INI");
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->find("|TRCFMT=1;400;E;B|TRCFMT=1;800;E;B|DRLFMT=C|DRLFMT=E|DRLFMT=B|DEF=FIRSTREQ|"
                           "D=JOB;FMFR;FRAM;EYESIZ;R;A|ENDDEF=FIRSTREQ"),
              std::string::npos)
        << *answer;

    // A job number that would leave the job folder never reaches the host.
    NJob::NTray tray;
    EXPECT_EQ(ThrownId([&] {
                  host.DownloadJob("../escape", &tray, &stores.frames, &stores.drills, nullptr, true, "savedJobs");
              }),
              "NDcsJobFilePath/ERR_INVALID_JOB_NAME");

    // With zero stripping on, the host is asked for 123, while the saved copy below keeps the name
    // as entered, 000123.job. The tray shows the stripped number followed by the frame's maker,
    // model and size.
    host.DownloadJob("000123", &tray, &stores.frames, &stores.drills, nullptr, true, "savedJobs");
    EXPECT_EQ(session.host->WaitFor("RECV REQ=417|"), "JOB=123");
    EXPECT_EQ(tray.Number.GetValue(), "123 (Acme XY12 52)");
    EXPECT_TRUE(tray.MergedWithFrameFile.GetValue());
    // This file keeps the job as it came from the host, and LastJob.job holds it after the merge.
    // The saved job must equal the merged one.
    EXPECT_NE(Read("temp/LastJobDownload.job").find("HBOX=40"), std::string::npos);
    const std::string kept = Read("temp/LastJob.job");
    EXPECT_NE(kept.find("HBOX=50\nVBOX=30\n"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("HBOX=40"), std::string::npos);
    EXPECT_EQ(Read("savedJobs/000123.job"), kept);

    // Zeros only still ask for the job 0 (the host has none).
    EXPECT_EQ(
        ThrownId([&] { host.DownloadJob("0000", &tray, &stores.frames, &stores.drills, nullptr, false, "savedJobs"); }),
        "NDcsConnection/ERR_NON_ZERO_STATUS");
    EXPECT_EQ(session.host->WaitFor("RECV REQ=417|"), "JOB=0");

    NDcsPacket job;
    for (const char* line : {"JOB=123", "STATUS=5", "DO=B"})
        job.addRecord(new NDcsRecord(line));
    // A number that could add records to the request, or that names no job, is
    // refused before anything is sent: the host's next request is the good one.
    for (const char* number : {"123\r\nREQ=INI", "123;1",
                               "12\x1c"
                               "3",
                               "", ".123", "123 (Acme XY12 52)"})
        EXPECT_EQ(ThrownId([&] { host.SendJobPacket(number, &job); }), "NDcsJobFilePath/ERR_INVALID_JOB_NAME")
            << number;
    // The refused attempts must leave the packet alone: VEN, MODEL and ANS have not been added to
    // it.
    EXPECT_EQ(job.GetRecordCount(), 3u);
    host.SendJobPacket("123", &job);
    // The number is announced in a request first, and the job itself follows.
    EXPECT_EQ(session.host->WaitFor("RECV REQ=417|"), "JOB=123|VEN=KVZ|MODEL=VQX|TRCFMT=1;400;E");
    ASSERT_TRUE(session.host->WaitFor("SENT ANS=417|STATUS=0"));
    // The STATUS=5 of the job goes out as STATUS=0, in its old place, and ANS, VEN and MODEL are
    // put in front. The local copy must match what the host stored.
    EXPECT_EQ(Read("uploads/123.job"), "ANS=417\nVEN=KVZ\nMODEL=VQX\nJOB=123\nSTATUS=0\nDO=B\n");
    EXPECT_EQ(Read("temp/LastSentJob.job"), Read("uploads/123.job"));
}

// The frame store as a lab fills it while the machine runs: a file added after a
// merge found nothing serves the next job that names it; manufacturer and model
// match whatever their letter case in the job, the folder, the file's name and its
// FRAM line; each miss leaves one line naming the store folder and what was looked for.
TEST(JobStores, FilesAddedWhileRunningServeTheNextJobAndAMissIsLogged)
{
    WriteLines("Frames/ACME/XY12-52.frame", {"FMFR=Acme", "FRAM=XY12", "EYESIZ=52", "HBOX=50"});
    Stores stores;
    // Builds a small job and returns its last record after the merge, or an empty string if
    // nothing was found. HBOX is added last so that back() shows it: 40 would be the job's own
    // value, any other number comes from the store.
    auto merge = [&](const char* maker, const char* model, const char* size) {
        NDcsPacket packet;
        for (const std::string& line :
             {std::string("JOB=1"), "FMFR=" + std::string(maker), "FRAM=" + std::string(model),
              "EYESIZ=" + std::string(size), std::string("HBOX=40")})
            packet.addRecord(new NDcsRecord(line));
        const bool merged = stores.frames.LoadInfo(&packet, stores.frames.GetLabels());
        return merged ? DcsTest::Lines(packet).back() : std::string();
    };
    const std::string miss = "Store folder \"Frames\" holds nothing for manufacturer ";

    // Nothing is there for this maker yet. The miss must not be remembered, as the file written
    // next has to be found by the same request.
    EXPECT_EQ(merge("\"Optica\"", "\"Round\"", "48"), "");
    EXPECT_TRUE(nettest::LogContains(
        "dcs.log", miss + "\"Optica\", model \"Round\", eye size \"48\": no manufacturer folder of that name"));
    WriteLines("Frames/optica/ROUND_48.frame", {"FMFR=OPTICA", "FRAM=ROUND", "EYESIZ=48", "HBOX=44"});
    EXPECT_EQ(merge("\"Optica\"", "\"Round\"", "48"), "HBOX=44");
    // Another eye size of a model already read, and another model of a maker already read.
    WriteLines("Frames/optica/round-50.frame", {"FRAM=Round", "EYESIZ=50", "HBOX=46"});
    // Neither this file nor the one before it has an FMFR record, so the manufacturer can only
    // come from the folder. The names also show that an underscore and a hyphen both serve before
    // the size.
    WriteLines("Frames/optica/Oval-50.frame", {"FRAM=oval", "EYESIZ=50", "HBOX=47"});
    EXPECT_EQ(merge("optica", "round", "50"), "HBOX=46");
    EXPECT_EQ(merge("Optica", "OVAL", "50"), "HBOX=47");
    EXPECT_EQ(merge("Acme", "xy12", "52"), "HBOX=50");

    // Two different misses: a model the folder does not have, and a known model without that eye
    // size. Each has its own wording in the log.
    EXPECT_EQ(merge("Acme", "XY13", "52"), "");
    EXPECT_EQ(merge("Acme", "XY12", "54"), "");
    EXPECT_TRUE(nettest::LogContains(
        "dcs.log", miss + "\"Acme\", model \"XY12\", eye size \"54\": no file of that model holds that EYESIZ"));
    const std::string log = nettest::ReadFile("logs/dcs.log");
    EXPECT_NE(log.find(miss + "\"Acme\", model \"XY13\", eye size \"52\": no file there holds that model as its FRAM"),
              std::string::npos)
        << log;
    std::size_t lines = 0;
    // Counts the places where the common beginning of a miss line occurs, moving one character on
    // after each hit. Three merges above failed, for Optica 48, XY13 and XY12 54, and the
    // successful ones must add no line.
    for (std::size_t at = log.find(miss); at != std::string::npos; at = log.find(miss, at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << log;
}

// The README sends a newcomer to the script's own help; a host without a line to
// serve is a usage error, not a crash.
TEST(LabHostSession, TheScriptedHostsHelpListsItsOptions)
{
    DcsPeer::Peer help("host", {"--help"});
    const std::string text = help.Process().ReadAll();
    EXPECT_EQ(help.Process().Wait(), 0);
    for (const char* option : {"--listen PORT", "--jobs DIR", "--sessions N", "one record per line"})
        EXPECT_NE(text.find(option), std::string::npos) << option << " in:\n" << text;
    DcsPeer::Peer lineless("host", {"--jobs", "hostJobs"});
    EXPECT_EQ(lineless.Process().ReadAll(), "");
    // Wait returns the raw process status, from which WEXITSTATUS takes the exit code. The
    // comparison with 0 above needs no such step, as a raw 0 already means a normal exit with code
    // 0.
    EXPECT_EQ(WEXITSTATUS(lineless.Process().Wait()), 2);
}

TEST(LabHostSession, HostStatusesAndNoInitialisation)
{
    {
        // The host answers the initialisation with status 1, which must surface as an error and
        // not leave a session that looks initialised.
        TcpSession session({"--init-status", "1"});
        ASSERT_TRUE(nettest::WaitUntil([&] { return session.connection->IsReady(); }));
        EXPECT_EQ(ThrownId([&] { session.connection->InitializeIfNeeded(); }), "NDcsConnection/ERR_NON_ZERO_STATUS");
    }
    {
        // Here the host leaves out the definition that the initialisation asks for.
        TcpSession session({"--no-def"});
        ASSERT_TRUE(nettest::WaitUntil([&] { return session.connection->IsReady(); }));
        EXPECT_EQ(ThrownId([&] { session.connection->InitializeIfNeeded(); }),
                  "NDcsConnection/ERR_INVALID_DEF_RESPONSE");
    }
    {
        WriteLines("hostJobs/9.job", {"JOB=9", "DBL=17"});
        NDcsEnvironment environment = DcsSession::Environment(NDcsOptions::CONNECTION_REMOTE, "127.0.0.1");
        // Without an initialisation no identifier is assigned. The request goes out under the
        // device type FBK and has to carry the device, vendor, model and trace format itself.
        environment.mInitType = NDcsOptions::INIT_NONE;
        TcpSession session({"--upload-status", "3"}, environment);
        NJob::NTray tray;
        // Both stores are null, so there is nothing to merge with and the tray's merge flag stays
        // off.
        session.connection->DownloadJob("9", &tray, nullptr, nullptr, nullptr, false, "");
        const auto request = session.host->WaitFor("RECV REQ=FBK|");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->rfind("JOB=9|DEV=FBK|VEN=KVZ|MODEL=VQX|TRCFMT=1;400;E;B", 0), 0u) << *request;
        EXPECT_FALSE(tray.MergedWithFrameFile.GetValue());
        NDcsPacket job;
        job.addRecord(new NDcsRecord("JOB=9"));
        // The host stores the job and only then reports status 3. The caller gets an error
        // although the file is there, which the next check confirms.
        EXPECT_EQ(ThrownId([&] { session.connection->SendJobPacket("9", &job); }), "NDcsConnection/ERR_STATUS");
        EXPECT_EQ(Read("uploads/9.job").rfind("ANS=FBK\nSTATUS=0\nVEN=KVZ\nMODEL=VQX\nJOB=9\n", 0), 0u);
    }
}

TEST(ConfirmedExchange, NakCountsAsUnrecognisedAndIsRetried)
{
    // A packet is sent once and then repeated up to the number of retries. With 2 retries, 3
    // refusals use up all 3 sends and give the error, while 2 refusals let the third send through.
    // An empty error means that nothing was thrown.
    struct Case
    {
        uint32_t retries;
        int naks;
        std::string error;
        int sends;
    } cases[] = {{0, 1, "NDcsConnection/ERR_UNRECOGNIZED_CONFIRMATION", 1},
                 {2, 3, "NDcsConnection/ERR_UNRECOGNIZED_CONFIRMATION", 3},
                 {2, 2, "", 3}};
    for (const Case& c : cases)
    {
        NDcsEnvironment environment = DcsSession::Environment(NDcsOptions::CONNECTION_REMOTE, "127.0.0.1");
        environment.mRetries = c.retries;
        TcpSession session({"--nak", std::to_string(c.naks)}, environment);
        NDcsPacket packet;
        packet.addRecord(new NDcsRecord("REQ=NOP"));
        EXPECT_EQ(ThrownId([&] { session.connection->SendPacketAndGetAck(&packet); }), c.error);
        // Reads one RECV line for each expected send, so a missing repeat fails here with its
        // index.
        for (int i = 0; i < c.sends; ++i)
            EXPECT_TRUE(session.host->WaitFor("RECV REQ=NOP")) << c.retries << " " << i;
    }
}

TEST(ConfirmedExchange, CutShortPacketIsRefusedWithNak)
{
    WriteLines("hostJobs/5.job", {"JOB=5", "DBL=17"});
    NDcsEnvironment environment = DcsSession::Environment(NDcsOptions::CONNECTION_REMOTE, "127.0.0.1");
    // The rest of the packet never comes, so this timeout decides how long the receive waits
    // before it judges what it has.
    environment.mReceiveTimeoutMs = 300;
    environment.mInitType = NDcsOptions::INIT_PRESET;
    TcpSession session({"--cut"}, environment);
    NJob::NTray tray;
    EXPECT_EQ(ThrownId([&] { session.connection->DownloadJob("5", &tray, nullptr, nullptr, nullptr, false, ""); }),
              "NDcsConnection/ERR_CRC_MISSMATCH");
    // The error alone is not enough: the host must also be told, so that it knows its packet was
    // not taken.
    EXPECT_EQ(session.host->WaitFor("CONFIRM "), "NAK");
}

TEST(ConfirmedExchange, FileLinkReceives)
{
    // The content is what waits in the file link when the receive begins, and the error is how
    // that receive must end.
    struct Case
    {
        std::string content;
        std::string error;
    } cases[] = {
        // Nothing takes the acknowledgement from a file link: the wait for it ends.
        {DcsTest::FrameOf({"JOB=1"}), "NDcsConnection/ERR_ACK_NOT_SENT"},
        // A message cut short, all of it waiting before the receive began.
        {DcsTest::FrameOf({"JOB=1"}).substr(0, 8), "NDcsConnection/ERR_CRC_MISSMATCH"},
        {"", "NDcsConnection/ERR_NO_RESPONSE_FROM_HOST"},
        {DcsTest::Frame("JOB=1\r\n", "1"), "NDcsConnection/ERR_CRC_MISSMATCH"},
    };
    for (const Case& c : cases)
    {
        NDcsEnvironment environment = DcsSession::Environment(1, "");
        // Every case ends by running out of input or of acknowledgement time, so short timeouts
        // keep the test quick.
        environment.mAckTimeoutMs = 200;
        environment.mReceiveTimeoutMs = 200;
        NDcsConnectionToLocalFile local(environment);
        // The connection is given the file link, and the test keeps the pointer to feed it.
        auto* file = new NDcsFile(environment);
        local.SetFileIo(file);
        DcsTest::TempFolder files;
        files.Write("1.job", c.content);
        file->Read(files.Path("1.job"));
        // A file that does not exist must not disturb what the first one has queued: the expected
        // error is still the one that belongs to 1.job.
        file->Read(files.Path("missing.job"));
        NDcsPacket packet;
        EXPECT_EQ(ThrownId([&] { local.GetPacketAndSendAck(&packet); }), c.error) << c.content;
    }
}

TEST(ConfirmedExchange, NoLinkIsNoConnectionSetUp)
{
    // No file link is set, so there is no active connection. The send must report this by an
    // exception and not use the null pointer.
    NDcsConnectionToLocalFile local(DcsSession::Environment(1, ""));
    EXPECT_EQ(local.GetActiveConnection(false), nullptr);
    NDcsPacket packet;
    try
    {
        local.SendPacketAndGetAck(&packet);
        FAIL();
    }
    catch (const NUtils::NWException& e)
    {
        EXPECT_NE(std::string(e.what()).find("ERR_NO_CONNECTION_SETUP"), std::string::npos);
    }
}

TEST(DeviceLinks, ListeningDeviceServesOnlyItsHostOnePeerAtATime)
{
    // With an address only that host may connect. With an empty one there is no such limit, which
    // leaves the one-peer rule to be tested by itself.
    for (const std::string hostAddress : {"127.0.0.1", ""})
    {
        NDcsOptions options(DCS_OPTIONS_ETHERNET);
        // Port 0 lets the system choose, so the actual number is asked from the server further
        // down.
        DcsSession::Ethernet(options, NDcsOptions::CONNECTION_LOCAL, 0);
        NDcsEnvironment environment = DcsSession::Environment(NDcsOptions::CONNECTION_LOCAL, "127.0.0.1");
        environment.mHostAddress = hostAddress;
        NDcsConnectionToHost connection(environment, &options);
        connection.InitIOForConnectionToHost();
        NDcsTcp* tcp = connection.GetTcpIo();
        ASSERT_NE(tcp, nullptr);
        EXPECT_FALSE(tcp->HasConnection());
        const unsigned short port = tcp->GetServer()->GetLocalPort();
        ASSERT_TRUE(nettest::WaitListening(port));

        // recv blocks until something happens on the link. Only a result of 0, an orderly close by
        // the other side, counts as refused; a received byte or an error does not.
        auto refused = [](nettest::Socket& peer) {
            char byte = 0;
            return recv(peer.Get(), &byte, 1, 0) == 0;
        };
        if (!hostAddress.empty())
        {
            // A second loopback address stands for another machine. Its attempt must be closed and
            // must not occupy the place of the real host.
            nettest::Socket stranger = nettest::ConnectFrom("127.0.0.2", port);
            EXPECT_TRUE(refused(stranger));
            EXPECT_FALSE(tcp->HasConnection());
        }
        nettest::Socket lab = nettest::ConnectFrom("127.0.0.1", port);
        EXPECT_TRUE(nettest::WaitUntil([&] { return tcp->HasConnection() && connection.IsReady(); }));
        // While the lab is connected a further peer is closed and the first link stays. In the run
        // with a host address this peer would be refused for its address anyway, so the run with
        // the empty address is the one that proves the rule.
        nettest::Socket second = nettest::ConnectFrom("127.0.0.3", port);
        EXPECT_TRUE(refused(second));
        EXPECT_TRUE(tcp->HasConnection());
    }
}

TEST(DeviceLinks, AnnouncedDeviceIsFoundByTheHost)
{
    // Port 0 will not do here: the announcement carries the number and the script is told
    // beforehand which one to expect.
    const int port = DcsSession::FreePort();
    DcsPeer::Peer lab("host", {"--announce", "--expect-port", std::to_string(port)});
    // The host must be ready before the device announces itself, or the announcement could be
    // missed.
    ASSERT_TRUE(lab.WaitFor("READY"));
    NDcsOptions options(DCS_OPTIONS_ETHERNET);
    DcsSession::Ethernet(options, NDcsOptions::CONNECTION_AUTO, port);
    NDcsConnectionToHost connection(DcsSession::Environment(NDcsOptions::CONNECTION_AUTO, ""), &options);
    connection.InitIOForConnectionToHost();
    const auto announcement = lab.WaitFor("ANNOUNCE ");
    ASSERT_TRUE(announcement);
    // The connection was created without an address. The IP announced must be the one it has since
    // put into its environment.
    EXPECT_EQ(*announcement, "REQ=CON|IP=" + connection.GetEnvironment().mAddress + "|PORT=" + std::to_string(port) +
                                 "|DEV=FBK|VEN=KVZ");
    // The initialisation runs over the link the host opened in reply, which shows that the
    // announced address and port really work.
    connection.InitializeIfNeeded();
    EXPECT_EQ(connection.mRequestId, 417u);
}

TEST(DeviceLinks, SerialLineSession)
{
    const std::string base = std::filesystem::current_path().string();
    // A pair of linked pseudo terminals takes the place of the cable. The host opens one end and
    // the blocker the other, each by its path.
    DcsPeer::PtyPair line(base + "/blocker-tty", base + "/host-tty");
    WriteLines("hostJobs/77.job", {"JOB=77", "DBL=19"});
    DcsPeer::Peer lab("host", {"--serial", line.Second(), "--jobs", "hostJobs"});
    ASSERT_TRUE(lab.WaitFor("READY"));
    NDcsOptions options(DCS_OPTIONS_SERIAL);
    // The serial options are given no address or port number, just the enabled flag; the path of
    // the line is in the environment.
    options.PortEnabled.SetValue(true);
    NDcsEnvironment environment = DcsSession::Environment(NDcsOptions::CONNECTION_SERIAL, line.First());
    environment.mSerialSetting.mSpeedIndex = 4;
    NDcsConnectionToHost connection(environment, &options);
    connection.InitIOForConnectionToHost();
    ASSERT_TRUE(connection.IsReady());
    connection.InitializeIfNeeded();
    NJob::NTray tray;
    connection.DownloadJob("77", &tray, nullptr, nullptr, nullptr, false, "");
    // Without stores there is no merge, and the number stays bare, unlike the 123 with its frame
    // text in the TCP session.
    EXPECT_EQ(tray.Number.GetValue(), "77");
}
} // namespace
