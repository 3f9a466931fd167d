#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CycleMachine.h"
#include "DcsHostJob.h"
#include "DcsPeer.h"
#include "NCommPreferences.h"
#include "NDcsOptions.h"
#include "NPreferences.h"
#include "READY.h"

using namespace NBlockerCycleStates;

namespace
{
const char* const kUnable = "Unable to retrieve job from host or local file";

class DownloadTest : public CycleMachineTest
{
protected:
    void StartReady()
    {
        Build([](NBlockerCycleStatus* status, NMachine* machine) -> NCycleState* {
            return new READY(status, machine, false);
        });
        Start();
        ASSERT_TRUE(InState("READY"));
    }

    // Asks for a job as the panel does and waits until the cycle is back in READY.
    void Download(const std::string& job)
    {
        const std::size_t before = States().size();
        Command(DownloadJob, 0, job);
        ASSERT_TRUE(Eventually([&] {
            const std::vector<std::string> states = States();
            return states.size() >= before + 2 && states.back() == "READY";
        }));
    }
};

TEST_F(DownloadTest, ASavedJobFileFillsTheTray)
{
    const std::string file = DcsHostJob::Frame(400);
    WriteFile("savedJobs/123.job", file);
    StartReady();
    Download("123");

    EXPECT_TRUE(mTray->JobDataReady.GetValue());
    EXPECT_EQ(mTray->Source.GetId(), 0);
    EXPECT_EQ(mTray->DO.GetValue(), "B");
    EXPECT_GT(mTray->RightLens.EdgeShape.NumPoints.GetValue(), 0);
    EXPECT_EQ(ReadFile("temp/LastJobDownload.job"), file);
    EXPECT_NE(ReadFile("temp/LastJob.job").find("DO=B"), std::string::npos);
    EXPECT_EQ(mStatus->ActiveEye.GetValue(), 'R');
    EXPECT_TRUE(mPanel->Questions().empty()) << mPanel->Questions()[0];
    EXPECT_EQ(mPanel->Screens().back(), SCREEN_PRODUCTION);
}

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
    if (GetParam().badCrc) {
        const std::size_t at = content.rfind("CRC=");
        content[at + 4] = content[at + 4] == '1' ? '2' : '1';
    }
    if (GetParam().file[0] != '\0')
        WriteFile(std::string("savedJobs/") + GetParam().file, content);
    WriteFile("setup/secret.job", content);
    StartReady();
    mPanel->Queue(NCycleMessage::RES_OK);
    Download(GetParam().job);

    ASSERT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_EQ(mPanel->Questions()[0], kUnable);
    EXPECT_EQ(mPanel->Screens().back(), SCREEN_PRODUCTION);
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

TEST_F(DownloadTest, TheAlternativeNameWithLeadingZerosIsFound)
{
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
    NDcsPacket packet;
    for (std::size_t i = 0; i < job->GetRecordCount(); ++i) {
        const NDcsRecord* record = job->GetRecord(i);
        packet.addRecord(record->GetRawLine() == "STATUS=0" ? new NDcsRecord("STATUS=129") : new NDcsRecord(*record));
    }
    WriteFile("savedJobs/77.job", packet.ToFrame());
    StartReady();
    mPanel->Queue(NCycleMessage::RES_OK);
    Download("77");
    ASSERT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_EQ(mPanel->Questions()[0], "Job not found.");
    EXPECT_EQ(mTray->Status.GetValue(), 129);
    EXPECT_EQ(mTray->DO.GetValue(), "B");
}

TEST_F(DownloadTest, AJobFromTheLabHostOverEthernet)
{
    std::filesystem::create_directories(Path("hostjobs"));
    DcsHostJob::Packet(400)->WritePacket(Path("hostjobs/4711.job"), false);
    DcsPeer::Peer host("host", {"--listen", "0", "--jobs", Path("hostjobs")});
    const unsigned short port = host.ListeningPort();
    ASSERT_NE(port, 0);

    StartReady();
    NDcsOptions* ethernet = mMachine->mPreferences->mCommPreferences->mEthernetOptions;
    ethernet->DcsRoleType.GoToID(NDcsOptions::ROLE_DEVICE, NListParam::CHANGE_SELECTED);
    ethernet->Connection.GoToID(NDcsOptions::CONNECTION_REMOTE, NListParam::CHANGE_SELECTED);
    ethernet->IpAddress.SetValue("127.0.0.1");
    ethernet->Port.SetValue(port);
    ethernet->PortEnabled.SetValue(true);
    Download("4711");

    EXPECT_TRUE(mPanel->Questions().empty()) << mPanel->Questions()[0];
    EXPECT_TRUE(mTray->JobDataReady.GetValue());
    EXPECT_EQ(mTray->Source.GetId(), 1);
    EXPECT_TRUE(ethernet->ConnectedToHost.GetValue());
    EXPECT_TRUE(host.WaitFor("SENT ANS="));
}

struct FailedHostCase
{
    const char* name;
    std::vector<std::string> hostArgs;
    const char* job;
    // What the host's log line names, and the local file's.
    const char* hostCause;
    const char* localCause;
};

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
    for (const std::string log : {"logs/cycle.log", "logs/dcs.log"}) {
        ASSERT_TRUE(Eventually([&] { return SourceLines(log).size() >= 2; })) << ReadFile(log);
        const std::vector<std::string> lines = SourceLines(log);
        ASSERT_EQ(lines.size(), 2u) << ReadFile(log);
        EXPECT_NE(lines[0].find(hostSource), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(GetParam().hostCause), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("from the job files in savedJobs: "), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find(GetParam().localCause), std::string::npos) << lines[1];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedHostDownloadTest,
    ::testing::Values(
        FailedHostCase{"nak", {"--nak", "1"}, "4711",
                       "ERR_UNRECOGNIZED_CONFIRMATION : An unrecognized confirmation was received from the host. "
                       ">>>NDcs_NDcsConnection_ERR_RECEIVED_NAK_FROM_HOST : A NAK was received from the host.",
                       "ERR_NO_LOCAL_FILE"},
        FailedHostCase{"error_status", {}, "4711",
                       "ERR_NON_ZERO_STATUS : The response status returned from the host is non-zero. >>>"
                       "NDcs_NDcsConnection_ERR_STATUS : The response status returned from the host is "
                       "STATUS=1;\"JOB NOT FOUND\"",
                       "ERR_NO_LOCAL_FILE"},
        FailedHostCase{"time_out", {"--silent"}, "4711", "ERR_NO_RESPONSE_FROM_HOST", "ERR_NO_LOCAL_FILE"},
        FailedHostCase{"refused_number", {}, "../x", "ERR_INVALID_JOB_NAME", "ERR_INVALID_JOB_NAME"}),
    [](const ::testing::TestParamInfo<FailedHostCase>& info) { return std::string(info.param.name); });

} // namespace
