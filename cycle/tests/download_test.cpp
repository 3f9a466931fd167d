#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace
