/*
 * Runs the cycle's job download from READY against saved job files and against a lab host started
 * as a separate peer, and checks what reaches the tray, the operator and the logs. Each test lays
 * out its files or host first, starts the cycle, queues an OK where a message is expected, and
 * then calls Download, which returns once the cycle is in READY again. The tray keeps its contents
 * between downloads, so tests with several jobs check that each one succeeded before reading
 * values. Later tests follow the job further, into lens offsets, the overlay, stored frames and
 * tool lists.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CycleMachine.h"
#include "DcsHostJob.h"
#include "DcsPeer.h"
#include "N2DGraphics.h"
#include "NCommPreferences.h"
#include "NConfig.h"
#include "NDcsOptions.h"
#include "NDcsParser.h"
#include "NLensToolSelection.h"
#include "NPreferences.h"
#include "NProcessData.h"
#include "NToolStore.h"
#include "OverlayPixels.h"
#include "READY.h"

using namespace NBlockerCycleStates;

namespace
{
const char* const kUnable = "Unable to retrieve job from host or local file";

class DownloadTest : public CycleMachineTest
{
protected:
    // Starts the cycle in READY and waits for it, so that Download counts its states from a
    // settled beginning.
    void StartReady()
    {
        Build([](NBlockerCycleStatus* status, NMachine* machine) -> NCycleState* {
            return new READY(status, machine, false);
        });
        Start();
        ASSERT_TRUE(InState("READY"));
    }

    // Asks for a job as the panel does and waits until the cycle is back in READY.
    void Download(const std::string& job, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        // The count is taken before the command. READY is the last state even before the download
        // begins, so the wait also asks for two new entries, the download's own state and the
        // READY after it.
        const std::size_t before = States().size();
        Command(DownloadJob, 0, job);
        ASSERT_TRUE(Eventually(
            [&] {
                const std::vector<std::string> states = States();
                return states.size() >= before + 2 && states.back() == "READY";
            },
            limit));
    }
};

TEST_F(DownloadTest, ASavedJobFileFillsTheTray)
{
    // The argument is the number of trace points, 400 for each eye.
    const std::string file = DcsHostJob::Frame(400);
    WriteFile("savedJobs/123.job", file);
    StartReady();
    Download("123");

    EXPECT_TRUE(mTray->JobDataReady.GetValue());
    // Source 0 stands for a saved file; jobs from the lab host have 1.
    EXPECT_EQ(mTray->Source.GetId(), 0);
    EXPECT_EQ(mTray->DO.GetValue(), "B");
    EXPECT_GT(mTray->RightLens.EdgeShape.NumPoints.GetValue(), 0);
    // The received file is kept byte for byte, while LastJob.job is a separate file with the job's
    // labels.
    EXPECT_EQ(ReadFile("temp/LastJobDownload.job"), file);
    EXPECT_NE(ReadFile("temp/LastJob.job").find("DO=B"), std::string::npos);
    EXPECT_EQ(mStatus->ActiveEye.GetValue(), 'R');
    // The job's safety bevels and polish reach the lenses' plain flags.
    for (NJob::NLens* lens : {&mTray->RightLens, &mTray->LeftLens})
        for (const NBoolParam* plain : {&lens->mBackupFrontSB, &lens->mBackupBackSB, &lens->mBackupPolish})
            EXPECT_TRUE(plain->GetValue()) << (lens == &mTray->RightLens ? "right " : "left ") << plain->GetName();
    // The text after << is only evaluated when the check fails, so index 0 is never read from an
    // empty list.
    EXPECT_TRUE(mPanel->Questions().empty()) << mPanel->Questions()[0];
    EXPECT_TRUE(mPanel->LastScreenBecomes(SCREEN_PRODUCTION));
}

// One download that must be refused. An empty file name means that nothing is put into savedJobs,
// and badCrc spoils the checksum of an otherwise good job.
struct RefusedCase
{
    const char* name;
    const char* file;
    const char* job;
    bool badCrc;
};

class RefusedDownloadTest : public DownloadTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedDownloadTest, EndsOnProductionWithTheReason)
{
    std::string content = DcsHostJob::Frame(400);
    if (GetParam().badCrc)
    {
        // Takes the last CRC label and changes the first digit of its value to one that surely
        // differs: 1 becomes 2, anything else becomes 1. The job's data stay as they were.
        const std::size_t at = content.rfind("CRC=");
        content[at + 4] = content[at + 4] == '1' ? '2' : '1';
    }
    if (GetParam().file[0] != '\0')
        WriteFile(std::string("savedJobs/") + GetParam().file, content);
    // Written for every case, so that the number "../setup/secret" would find a real job if it
    // were followed out of savedJobs.
    WriteFile("setup/secret.job", content);
    StartReady();
    mPanel->Queue(NCycleMessage::RES_OK);
    Download(GetParam().job);

    // One message only: a refusal is not reported once more for each place that was searched.
    ASSERT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_EQ(mPanel->Questions()[0], kUnable);
    EXPECT_TRUE(mPanel->LastScreenBecomes(SCREEN_PRODUCTION));
    // Nothing of the refused job may show in the tray, which has no shape from before.
    EXPECT_EQ(mTray->RightLens.EdgeShape.NumPoints.GetValue(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RefusedDownloadTest,
    ::testing::Values(RefusedCase{"no_file", "", "123", false}, RefusedCase{"bad_crc", "123.job", "123", true},
                      // Only the exact alternative name counts, not a name that merely contains it.
                      RefusedCase{"similar_name", "A00123.job", "123", false},
                      // A job number never reaches a file outside the job folder.
                      RefusedCase{"outside_folder", "", "../setup/secret", false}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, AJobFileThatCannotBeWrittenIsNamedAndTheOldOneKept)
{
    WriteFile("savedJobs/123.job", DcsHostJob::Frame(400));
    // Recognisable old content, to show that a failed write leaves the last good file alone.
    WriteFile("temp/LastJobDownload.job", "JOB=122\n");
    // A folder where the new copy must go: the write fails as on a full disk.
    std::filesystem::create_directories("temp/LastJobDownload.job.tmp");
    StartReady();
    mPanel->Queue(NCycleMessage::RES_OK);
    Download("123");

    ASSERT_EQ(mPanel->Questions().size(), 1u);
    // The message names the job, the file and the system's own reason, here the folder that stands
    // in the way.
    EXPECT_EQ(mPanel->Questions()[0], "Job 123 was received but is not loaded: its job file could not be stored.\n"
                                      "The job file temp/LastJobDownload.job could not be written: Is a directory.");
    EXPECT_EQ(ReadFile("temp/LastJobDownload.job"), "JOB=122\n");
    // The job arrived whole, but without its stored file it must not get into the tray either.
    EXPECT_EQ(mTray->RightLens.EdgeShape.NumPoints.GetValue(), 0);
    EXPECT_TRUE(mPanel->LastScreenBecomes(SCREEN_PRODUCTION));
}

TEST_F(DownloadTest, TheAlternativeNameWithLeadingZerosIsFound)
{
    // The job asked for is 123 and the file has it filled up to five digits.
    WriteFile("savedJobs/00123.job", DcsHostJob::Frame(400));
    StartReady();
    Download("123");
    EXPECT_TRUE(mTray->JobDataReady.GetValue());
    EXPECT_TRUE(mPanel->Questions().empty());
}

TEST_F(DownloadTest, AJobWithAnErrorStatusIsShownAndKeptInTheTray)
{
    // The whole job, with the status of a job the host did not find (1 and the high bit).
    std::unique_ptr<NDcsPacket> job = DcsHostJob::Packet(400);
    // The packet is rebuilt record by record with copies, because the original records belong to
    // the other packet. Only the line STATUS=0 is exchanged.
    NDcsPacket packet;
    for (std::size_t i = 0; i < job->GetRecordCount(); ++i)
    {
        const NDcsRecord* record = job->GetRecord(i);
        packet.addRecord(record->GetRawLine() == "STATUS=0" ? new NDcsRecord("STATUS=129") : new NDcsRecord(*record));
    }
    WriteFile("savedJobs/77.job", packet.ToFrame());
    StartReady();
    mPanel->Queue(NCycleMessage::RES_OK);
    Download("77");
    ASSERT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_EQ(mPanel->Questions()[0], "Job not found.");
    // The tray keeps the status as it came, 129, although the message shown is the one for 1. The
    // rest of the job is loaded in spite of the error.
    EXPECT_EQ(mTray->Status.GetValue(), 129);
    EXPECT_EQ(mTray->DO.GetValue(), "B");
}

TEST_F(DownloadTest, AJobFromTheLabHostOverEthernet)
{
    std::filesystem::create_directories(Path("hostjobs"));
    DcsHostJob::Packet(400)->WritePacket(Path("hostjobs/4711.job"), false);
    // Listening on port 0 lets the system pick a free one, which the peer then reports. A port of
    // 0 here means that the host did not come up.
    DcsPeer::Peer host("host", {"--listen", "0", "--jobs", Path("hostjobs")});
    const unsigned short port = host.ListeningPort();
    ASSERT_NE(port, 0);

    StartReady();
    UseLabHost(port);
    Download("4711");

    EXPECT_TRUE(mPanel->Questions().empty()) << mPanel->Questions()[0];
    EXPECT_TRUE(mTray->JobDataReady.GetValue());
    // Source 1 proves that the job came over the network and not from savedJobs.
    EXPECT_EQ(mTray->Source.GetId(), 1);
    EXPECT_TRUE(mMachine->mPreferences->mCommPreferences->mEthernetOptions->ConnectedToHost.GetValue());
    EXPECT_TRUE(host.WaitFor("SENT ANS="));
}

// A host that sends its answer one byte a second, several thousand bytes: the
// download gives up at the link's answer time-out with the time-out's cause in the
// logs, and the next download, on a connection made anew, brings the job.
TEST_F(DownloadTest, AHostAnsweringAByteASecondFailsAtTheAnswerTimeOutAndTheNextDownloadWorks)
{
    std::filesystem::create_directories(Path("hostjobs"));
    DcsHostJob::Packet(400)->WritePacket(Path("hostjobs/4711.job"), false);
    // Two sessions, because the second download comes on a new connection after the first was
    // given up.
    DcsPeer::Peer host("host", {"--listen", "0", "--jobs", Path("hostjobs"), "--trickle", "1", "--sessions", "2"});
    const unsigned short port = host.ListeningPort();
    ASSERT_NE(port, 0);

    StartReady();
    UseLabHost(port);
    // Shortened to 10 seconds, the lower bound for the time measured below.
    mMachine->mPreferences->mCommPreferences->mEthernetOptions->AnswerTimeout.SetValue(10);
    mPanel->Queue(NCycleMessage::RES_OK);
    const auto start = std::chrono::steady_clock::now();
    // The limit is well above the time-out, so a download that takes too long fails on the
    // measured time and not on this wait.
    Download("4711", std::chrono::seconds(90));
    const auto took = std::chrono::steady_clock::now() - start;
    // Bytes keep coming every second, so a limit that started again with each byte would run for
    // as long as the answer has bytes. The bounds show that it counts for the whole packet: not
    // before 10 seconds, but well before the answer could be complete.
    EXPECT_GE(took, std::chrono::seconds(10));
    EXPECT_LT(took, std::chrono::seconds(60));
    ASSERT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_EQ(mPanel->Questions()[0], kUnable);
    // Polled, as the log lines may reach the file after the cycle is back in READY.
    EXPECT_TRUE(Eventually([&] {
        const std::string log = ReadFile("logs/dcs.log");
        return log.find("No whole packet within the answer time-out of 10 s") != std::string::npos &&
               log.find("Job '4711' not retrieved from the Ethernet host 127.0.0.1:" + std::to_string(port) +
                        ": NDcs_NDcsConnection_ERR_NO_RESPONSE_FROM_HOST") != std::string::npos;
    })) << ReadFile("logs/dcs.log");

    Download("4711", std::chrono::seconds(90));
    // Still the one question from the first download, so the second brought no message.
    EXPECT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_TRUE(mTray->JobDataReady.GetValue());
    EXPECT_EQ(mTray->Source.GetId(), 1);
    // The host's own output shows both sessions: an error for the one given up and a sent answer
    // for the other.
    EXPECT_TRUE(host.WaitFor("ERROR "));
    EXPECT_TRUE(host.WaitFor("SENT ANS="));
}

// One way for the host to fail and the cause expected in the logs for each source. hostArgs are
// added to the arguments that every case shares.
struct FailedHostCase
{
    const char* name;
    std::vector<std::string> hostArgs;
    const char* job;
    // What the host's log line names, and the local file's.
    const char* hostCause;
    const char* localCause;
};

// GoogleTest finds this by the parameter's type, so it has to stay in the same namespace. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const FailedHostCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class FailedHostDownloadTest : public DownloadTest, public ::testing::WithParamInterface<FailedHostCase>
{
protected:
    // The lines of one log file that report a source of the job.
    std::vector<std::string> SourceLines(const std::string& log)
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(log));
        // The job number is part of the marker, so lines about anything else in the log are not
        // counted.
        const std::string marker = std::string("Job '") + GetParam().job + "' not retrieved from ";
        for (std::string line; std::getline(in, line);)
            if (line.find(marker) != std::string::npos)
                lines.push_back(line);
        return lines;
    }
};

TEST_P(FailedHostDownloadTest, EachSourceTriedLeavesItsCauseInTheLogs)
{
    std::filesystem::create_directories(Path("hostjobs"));
    std::vector<std::string> args{"--listen", "0", "--jobs", Path("hostjobs")};
    args.insert(args.end(), GetParam().hostArgs.begin(), GetParam().hostArgs.end());
    DcsPeer::Peer host("host", args);
    const unsigned short port = host.ListeningPort();
    ASSERT_NE(port, 0);

    StartReady();
    // Sets up the link by hand and enables the port last, when role, address and port number are
    // already in place.
    NDcsOptions* ethernet = mMachine->mPreferences->mCommPreferences->mEthernetOptions;
    ethernet->DcsRoleType.GoToID(NDcsOptions::ROLE_DEVICE, NListParam::CHANGE_SELECTED);
    ethernet->Connection.GoToID(NDcsOptions::CONNECTION_REMOTE, NListParam::CHANGE_SELECTED);
    ethernet->Initialization.GoToID(NDcsOptions::INIT_NONE, NListParam::CHANGE_SELECTED);
    ethernet->IpAddress.SetValue("127.0.0.1");
    ethernet->Port.SetValue(port);
    ethernet->PortEnabled.SetValue(true);
    mPanel->Queue(NCycleMessage::RES_OK);
    Download(GetParam().job);

    // The operator's text stays the general one.
    ASSERT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_EQ(mPanel->Questions()[0], kUnable);
    const std::string hostSource = "from the Ethernet host 127.0.0.1:" + std::to_string(port) + ": ";
    for (const std::string log : {"logs/cycle.log", "logs/dcs.log"})
    {
        // Waits for both lines first and then asks for exactly two, so a source reported twice
        // fails as well. Their order shows that the host is tried before the local files.
        ASSERT_TRUE(Eventually([&] { return SourceLines(log).size() >= 2; })) << ReadFile(log);
        const std::vector<std::string> lines = SourceLines(log);
        ASSERT_EQ(lines.size(), 2u) << ReadFile(log);
        EXPECT_NE(lines[0].find(hostSource), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(GetParam().hostCause), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("from the job files in savedJobs: "), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find(GetParam().localCause), std::string::npos) << lines[1];
    }
}

// With a refused number both sources give the same cause, as the name is turned down for the host
// and for the files alike. In the other cases the host fails in its own way and the local file is
// simply not there.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailedHostDownloadTest,
    ::testing::Values(
        FailedHostCase{"nak",
                       {"--nak", "1"},
                       "4711",
                       "ERR_UNRECOGNIZED_CONFIRMATION : An unrecognized confirmation was received from the host. "
                       ">>>NDcs_NDcsConnection_ERR_RECEIVED_NAK_FROM_HOST : A NAK was received from the host.",
                       "ERR_NO_LOCAL_FILE"},
        FailedHostCase{"error_status",
                       {},
                       "4711",
                       "ERR_NON_ZERO_STATUS : The response status returned from the host is non-zero. >>>"
                       "NDcs_NDcsConnection_ERR_STATUS : The response status returned from the host is "
                       "STATUS=1;\"JOB NOT FOUND\"",
                       "ERR_NO_LOCAL_FILE"},
        FailedHostCase{"time_out", {"--silent"}, "4711", "ERR_NO_RESPONSE_FROM_HOST", "ERR_NO_LOCAL_FILE"},
        FailedHostCase{"refused_number", {}, "../x", "ERR_INVALID_JOB_NAME", "ERR_INVALID_JOB_NAME"}),
    [](const ::testing::TestParamInfo<FailedHostCase>& info) { return std::string(info.param.name); });

// Jobs from the lab host, with the whole job's bridge, pupil distances, heights and
// frame-centre fields, keep their decentration through the cycle's download: the
// lenses' blank-to-block offsets follow the job's labels, or its frame centre when it
// has none, and the overlay draws the block where the offsets put it.
TEST_F(DownloadTest, TheLabHostsDecentrationReachesTheLensesAndTheOverlay)
{
    // dropped lists the labels taken out of the whole job and lines the ones put in. The four
    // numbers are the offsets expected from them.
    struct Case
    {
        const char* name;
        std::set<std::string> dropped;
        std::vector<std::string> lines;
        double rightX, leftX, rightY, leftY;
    };
    const std::set<std::string> segmentLabels = {"BCSGIN", "BCSGUP", "FBSGIN", "FBSGUP"};
    const std::set<std::string> allLabels = {"BCOCIN", "BCOCUP", "FBOCIN", "FBOCUP", "BCSGIN",
                                             "BCSGUP", "FBSGIN", "FBSGUP", "FCOCIN", "FCOCUP"};
    const DcsHostJob::FrameCentre centre = DcsHostJob::FrameCentreOffsets(400);
    // Each offset is the BC value less the FB value, and the horizontal one changes sign for the
    // left eye. Single vision: 3 - 1 gives 2 right and -2 left, and 2 - 0.5 gives 1.5 up for both.
    // Progressive: 4 - 1 = 3 and -(2 - 0.5) = -1.5. There the 9 in BCOCIN must have no effect,
    // because the segment labels come first. Without these the optical-centre ones count: 2.5 -
    // 0.5 = 2 and -(1 - 0.5) = -0.5.
    const std::vector<Case> cases = {
        {"single vision",
         {},
         {"LTYPE=SV;SV", "BCOCIN=3;3", "FBOCIN=1;1", "BCOCUP=2;2", "FBOCUP=0.5;0.5"},
         2.0,
         -2.0,
         1.5,
         1.5},
        {"progressive with its segment labels",
         {},
         {"LTYPE=PR;PR", "BCSGIN=4;2", "FBSGIN=1;0.5", "BCSGUP=3;2.5", "FBSGUP=1;0.5", "BCOCIN=9;9", "FBOCIN=0;0"},
         3.0,
         -1.5,
         2.0,
         2.0},
        {"progressive with the optical-centre labels only",
         segmentLabels,
         {"LTYPE=PR;PR", "BCOCIN=2.5;1", "FBOCIN=0.5;0.5", "BCOCUP=1;-1", "FBOCUP=0;0"},
         2.0,
         -0.5,
         1.0,
         -1.0},
        {"single vision by the frame centre",
         allLabels,
         {"LTYPE=SV;SV"},
         centre.rightX,
         centre.leftX,
         centre.rightY,
         centre.leftY},
    };
    std::filesystem::create_directories(Path("hostjobs"));
    // The job number is 800 plus the case's index, and the loop below asks for it in the same way.
    for (std::size_t i = 0; i < cases.size(); ++i)
        DcsHostJob::WriteVariant(Path("hostjobs/" + std::to_string(800 + i) + ".job"), std::to_string(800 + i),
                                 cases[i].dropped, cases[i].lines);
    DcsPeer::Peer host("host", {"--listen", "0", "--jobs", Path("hostjobs"), "--sessions", "4"});
    const unsigned short port = host.ListeningPort();
    ASSERT_NE(port, 0);
    StartReady();
    UseLabHost(port);
    NConfig config;

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Download(std::to_string(800 + i));
        // Stops here if the download failed, because the tray would still hold the job before and
        // its offsets would be compared.
        ASSERT_TRUE(mPanel->Questions().empty()) << mPanel->Questions()[0];
        ASSERT_EQ(mTray->Source.GetId(), 1);
        EXPECT_NEAR(mTray->RightLens.BlankToBlockX.GetValue(), c.rightX, 0.01);
        EXPECT_NEAR(mTray->LeftLens.BlankToBlockX.GetValue(), c.leftX, 0.01);
        EXPECT_NEAR(mTray->RightLens.BlankToBlockY.GetValue(), c.rightY, 0.01);
        EXPECT_NEAR(mTray->LeftLens.BlankToBlockY.GetValue(), c.leftY, 0.01);

        // The block pattern's arms reach 10 mm right and left of the block centre,
        // which the offsets move away from the lens centre.
        for (const auto& [eye, x, y] :
             {std::make_tuple('R', c.rightX, c.rightY), std::make_tuple('L', c.leftX, c.leftY)})
        {
            // Made anew for each eye after the download, as it draws from what the tray holds. The
            // redraw has to come before the image is fetched.
            N2DGraphics overlay(mTray.get(), eye, &config);
            overlay.HandleRedraw();
            const cv::Mat image = overlay.GetOverlayImage();
            for (const double side : {10.0, -10.0})
            {
                // In the first case the right block sits 2 to the side and 1.5 up, so its arms are
                // looked for at 12 and -8, and those of the left block at 8 and -12.
                const cv::Point arm = OverlayPixels::At(side + x, 0.5 + y);
                EXPECT_TRUE(OverlayPixels::Near(image, arm, OverlayPixels::kMark))
                    << eye << " " << OverlayPixels::Describe(image, arm);
            }
        }
    }
}

// A job that names a stored frame and brings no trace gets the stored records; one
// whose frame only the drill store knows gets the stored drills; one without a
// frame maker is downloaded as it came.
TEST_F(DownloadTest, StoredFramesAndDrillsJoinTheJobsFromTheLabHost)
{
    // The stored trace: a whole job's right trace and drills, written as a lab
    // files a frame, in the text trace format.
    std::unique_ptr<NDcsPacket> whole = DcsHostJob::Packet(400);
    // This tray stays as the reference that the merged job is compared with, so the test needs no
    // fixed trace values.
    NJob::NTray source;
    source.ClearData(true);
    whole->Parse(&source, nullptr);
    NDcsPacket uploaded;
    // Turns the tray back into records, from which the frame file is put together.
    NDcsParser(&uploaded, 1).Parse(source, false);
    const std::set<std::string> frameLabels = {"TRCFMT", "R", "A", "DRILLE"};
    std::string frame = "FMFR=ACME\nFRAM=Aviator\nEYESIZ=52\n";
    // Only trace and drill records go into the file. Maker, model and size are the three lines
    // already written above.
    for (std::size_t i = 0; i < uploaded.GetRecordCount(); ++i)
        if (frameLabels.count(uploaded.GetRecord(i)->GetLabel()->Get()) != 0)
            frame += uploaded.GetRecord(i)->ToString() + "\n";
    WriteFile("Frames/ACME/Aviator-52.frame", frame);
    // Pilot has no file under Frames, so for this frame only drills can be found.
    WriteFile("Drill/ACME/Pilot-54.drill",
              "FMFR=ACME\nFRAM=Pilot\nEYESIZ=54\nDRILLE=B;C;-12;5;1.8;-14;5;-0.8;2;B;0;;;;;;0\n");

    const std::set<std::string> traceAndDrills = {"TRCFMT", "R", "A", "DRILLE", "FMFR", "FRAM", "EYESIZ"};
    std::filesystem::create_directories(Path("hostjobs"));
    // The job says Acme and the store ACME. The frame must be found all the same, and the job
    // number below shows the stored spelling.
    DcsHostJob::WriteVariant(Path("hostjobs/901.job"), "901", traceAndDrills,
                             {"FMFR=\"Acme\"", "FRAM=\"Aviator\"", "EYESIZ=52"});
    // This job loses its drills but keeps its own trace, unlike 901, which loses both.
    DcsHostJob::WriteVariant(Path("hostjobs/902.job"), "902", {"DRILLE", "FMFR", "FRAM", "EYESIZ"},
                             {"FMFR=\"Acme\"", "FRAM=\"Pilot\"", "EYESIZ=54"});
    DcsHostJob::WriteVariant(Path("hostjobs/903.job"), "903", {"FMFR"}, {});
    DcsPeer::Peer host("host", {"--listen", "0", "--jobs", Path("hostjobs"), "--sessions", "3"});
    const unsigned short port = host.ListeningPort();
    ASSERT_NE(port, 0);
    StartReady();
    // The stores may still be loading when READY is reached, and a download before that could miss
    // the frame.
    ASSERT_TRUE(Eventually([&] { return mMachine->mFrameDatabase.IsLoaded() && mMachine->mDrillDatabase.IsLoaded(); }));
    UseLabHost(port);

    Download("901");
    ASSERT_TRUE(mPanel->Questions().empty()) << mPanel->Questions()[0];
    EXPECT_EQ(mTray->Number.GetValue(), "901 (ACME Aviator 52)");
    EXPECT_TRUE(mTray->MergedWithFrameFile.GetValue());
    for (NJob::NEye* eye : {&mTray->mFrame.RightEye, &mTray->mFrame.LeftEye})
    {
        // Picks the reference eye on the same side, so that swapped eyes would show.
        NJob::NEye& stored = eye == &mTray->mFrame.RightEye ? source.mFrame.RightEye : source.mFrame.LeftEye;
        ASSERT_EQ(eye->EdgeTrace.GetNumPoints(), stored.EdgeTrace.GetNumPoints());
        EXPECT_NEAR(eye->EdgeTrace.mBoxWidth, stored.EdgeTrace.mBoxWidth, 0.01);
        EXPECT_EQ(eye->mDrill.mFeatures.size(), stored.mDrill.mFeatures.size());
    }
    // Fixes the number as well, since the comparison above would also hold if both sides had no
    // drills.
    EXPECT_EQ(mTray->mFrame.RightEye.mDrill.mFeatures.size(), 2u);

    Download("902");
    ASSERT_TRUE(mPanel->Questions().empty()) << mPanel->Questions()[0];
    EXPECT_EQ(mTray->Number.GetValue(), "902 (ACME Pilot 54)");
    // Stored drills alone do not count as a merge with a frame file: the trace is still the job's
    // own, with its 400 points.
    EXPECT_FALSE(mTray->MergedWithFrameFile.GetValue());
    EXPECT_EQ(mTray->mFrame.RightEye.EdgeTrace.GetNumPoints(), 400);
    ASSERT_EQ(mTray->mFrame.LeftEye.mDrill.mFeatures.size(), 1u);
    // The 1.8 is the diameter in the drill file, so the feature came from the store.
    EXPECT_DOUBLE_EQ(mTray->mFrame.LeftEye.mDrill.mFeatures[0]->Diameter.GetValue(), 1.8);

    // Without the frame maker the stores are not asked; the job is taken as it is.
    Download("903");
    ASSERT_TRUE(mPanel->Questions().empty()) << mPanel->Questions()[0];
    // No frame name is added to the number when no store was asked.
    EXPECT_EQ(mTray->Number.GetValue(), "903");
    EXPECT_FALSE(mTray->MergedWithFrameFile.GetValue());
    EXPECT_TRUE(mTray->JobDataReady.GetValue());
    EXPECT_EQ(mTray->mFrame.RightEye.EdgeTrace.GetNumPoints(), 400);
}

// After a download each eye's tool lists follow a material chosen on the panel.
TEST_F(DownloadTest, AMaterialChosenAfterTheDownloadRebuildsThatEyesToolLists)
{
    WriteFile("savedJobs/123.job", DcsHostJob::Frame(400));
    // Built here and not through StartReady, because the tool selections must be attached between
    // building the machine and starting the cycle.
    Build([](NBlockerCycleStatus* status, NMachine* machine) -> NCycleState* {
        return new READY(status, machine, false);
    });
    NToolStore* tools = mMachine->mProcessData.GetToolStore();
    NLensToolSelection right(tools, &mTray->RightLens.Material, &mTray->mFrame.RightEye.mEdgeStyle.Type);
    NLensToolSelection left(tools, &mTray->LeftLens.Material, &mTray->mFrame.LeftEye.mEdgeStyle.Type);
    mTray->mFrame.RightEye.SetToolSelection(&right);
    mTray->mFrame.LeftEye.SetToolSelection(&left);
    // Takes the selections out of the tray on every way out, including a failed ASSERT, which
    // returns early. It is declared after them and so is destroyed first; otherwise the tray would
    // be left pointing at dead objects.
    struct Detach
    {
        NJob::NTray* tray;
        ~Detach()
        {
            tray->mFrame.RightEye.SetToolSelection(nullptr);
            tray->mFrame.LeftEye.SetToolSelection(nullptr);
        }
    } detach{mTray.get()};
    Start();
    ASSERT_TRUE(InState("READY"));
    Download("123");
    ASSERT_TRUE(mPanel->Questions().empty()) << mPanel->Questions()[0];

    auto labels = [](const NListParam& list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list.GetNumberOfItems(); ++i)
            texts.push_back(list.GetListItem(i)->GetLabel());
        return texts;
    };
    // Both eyes back to their fixed items: only a rebuild fills them again.
    right.ResetLists();
    left.ResetLists();
    // Taken after the reset, this is how a list looks that nobody has rebuilt.
    const std::vector<std::string> fixedItems = labels(left.Roughing);
    const int before = mTray->RightLens.Material.GetId();
    // Searches for the first enabled material other than the present one. The loop ends as soon as
    // the two ids differ, and if they never do, the check after it stops the test.
    int other = before;
    for (int i = 0; i < mTray->RightLens.Material.GetNumberOfItems() && other == before; ++i)
        if (mTray->RightLens.Material.GetListItem(i)->IsEnabled())
            other = mTray->RightLens.Material.GetListItem(i)->GetId();
    ASSERT_NE(other, before);
    mTray->RightLens.Material.GoToID(other, NListParam::CHANGE_SELECTED);

    // What the tool store offers for the new material is what the right lists hold.
    NListParam expected;
    // Filled in the same two steps from the tool store directly, independent of the lists under
    // test.
    right.InitializeList(expected, false);
    tools->GetListOfTool(&expected, mTray->RightLens.Material.GetLabel(), "Roughing", true, true);
    // More than one item is required, so that the lists do not agree merely because the store had
    // nothing to offer.
    ASSERT_GT(expected.GetNumberOfItems(), 1);
    EXPECT_EQ(labels(right.Roughing), labels(expected));
    // The left eye's material was not touched, so its list must still be the reset one.
    EXPECT_EQ(labels(left.Roughing), fixedItems);
}

} // namespace
