// A disk that runs full while the machine works: Velquo in simulation with its
// setup, backup and temporary folders on tiny file systems of their own, the panel
// peer as the operator and a scripted lab host. Every failed write reaches the
// operator, and nothing the machine held before is lost.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DcsHostJob.h"
#include "DcsPeer.h"
#include "PanelPeerProcess.h"
#include "PrivateMounts.h"
#include "ReadmeBlocks.h"
#include "StreamPortLock.h"
#include "VelquoProcess.h"

VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock);

namespace
{
namespace fs = std::filesystem;
using velquotest::NextPanelValue;
using velquotest::Velquo;
using velquotest::WaitUntil;
using velquotest::WorkingFolder;

const char* const kMessageText = "page_cyclemessage_text_Value";
const char* const kAnswer = "amqp://page_cyclemessage_Response_Value";
const char* const kNoSpace = "No space left on device";

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(FullDiskTest, FailedSavesBackupsAndJobFilesReachTheOperatorAndLoseNothing)
{
    switch (vqxtest::RunInPrivateMounts())
    {
    case vqxtest::MountNamespace::Inside:
        break;
    case vqxtest::MountNamespace::RanInside:
        return;
    case vqxtest::MountNamespace::SkippedInside:
        GTEST_SKIP() << "skipped in its mount namespace";
    case vqxtest::MountNamespace::Unavailable:
        GTEST_SKIP() << "no mount namespace may be made here";
    }
    const auto broker = vqxtest::AmqpBrokerFromEnvironment();
    if (!broker)
        GTEST_SKIP() << "no RabbitMQ node: run the tests through scripts/with-brokers.sh";
    setenv("UXWIRE_AMQP_URL", broker->Url().c_str(), 1);
    vqxtest::PanelPeerProcess peer(*broker, VQX_SOURCE_DIR "/uxwire/tests/peer/panel_peer.py", UXWIRE_GEN_PY);

    WorkingFolder folder;
    fs::create_directories(folder.Path() / "hostjobs");
    for (const char* job : {"hostjobs/4711.job", "hostjobs/4712.job"})
        DcsHostJob::Packet(400)->WritePacket((folder.Path() / job).string(), false);
    DcsPeer::Peer host("host", {"--listen", "0", "--jobs", (folder.Path() / "hostjobs").string(), "--sessions", "3"});
    const std::string link = velquotest::ReadmeLabHostSettings(host.ListeningPort());
    ASSERT_FALSE(link.empty());
    folder.Write("setup/commPreferences.xml", link);
    // Room for what the machine writes at its start, and no more once filled.
    const vqxtest::Tmpfs setup(folder.Path() / "setup", 16384);
    const vqxtest::Tmpfs backups(folder.Path() / "backups", 16384);
    const vqxtest::Tmpfs temp(folder.Path() / "temp", 4096);

    Velquo velquo(folder, {});
    const std::string timeoutUri = velquotest::HomePage(peer)["pageHome.birdviewTimeout.value_URI"];
    ASSERT_FALSE(timeoutUri.empty());
    ASSERT_TRUE(velquotest::WaitUntilReady(velquo, folder, peer, true)) << velquo.Output();
    ASSERT_TRUE(velquotest::LogInAsTech(peer));
    peer.Send("amqp://page_production_StringJobNumber_Value", "4711");
    ASSERT_FALSE(NextPanelValue(peer, "page_production_right_leftcol_IPD_Value", "32.0").empty()) << velquo.Output();

    // What the machine holds before the disk is full: its settings, the start-up's
    // backup and the last job's files.
    std::string archive;
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& entry : fs::directory_iterator(folder.Path() / "backups"))
            archive = entry.path().filename().string();
        return !archive.empty();
    }));
    ASSERT_TRUE(WaitUntil([&] { return folder.Exists("temp/LastJob.job"); }));
    ASSERT_TRUE(WaitUntil([&] {
        return folder.Read("setup/graphicalpreferences.xml").find(">5</BirdViewTimeout>") != std::string::npos;
    }));
    const std::string preferences = folder.Read("setup/graphicalpreferences.xml");
    const std::string lastJob = folder.Read("temp/LastJob.job");
    const std::string archiveBytes = folder.Read("backups/" + archive);
    for (const vqxtest::Tmpfs* full : {&setup, &backups, &temp})
        ASSERT_NO_FATAL_FAILURE(full->Fill());

    // A preference changed on the panel: the store's first failed save is a message
    // with the reason, and later failed saves are not.
    peer.Send(timeoutUri, "17");
    const auto settings = NextPanelValue(peer, kMessageText, "The settings could not be saved", 30);
    ASSERT_FALSE(settings.empty()) << velquo.Output();
    EXPECT_NE(settings.at("valueString").find(kNoSpace), std::string::npos) << settings.at("valueString");
    peer.Send(kAnswer, "OK");
    const size_t failedSaves = Count(folder.Read("logs/sys.log"), "kept as it was");
    EXPECT_TRUE(WaitUntil([&] { return Count(folder.Read("logs/sys.log"), "kept as it was") >= failedSaves + 2; }));

    // A backup: the bar's label says why, and the bar never reached 100.
    peer.Send("amqp://pagebackuprestore_Command_Value", "amqp://pagebackuprestore_local_CreateBackup");
    std::string label;
    std::string bar;
    while (label.empty())
    {
        auto value = peer.Next("setValue", 60);
        ASSERT_FALSE(value.empty()) << "no failure on the backup page";
        if (value["uri"].find("page_backuprestore__ProgressBarText_Value") != std::string::npos)
            label = value["valueString"].rfind("Backup failed: ", 0) == 0 ? value["valueString"] : "";
        else if (value["uri"].find("page_backuprestore__ProgressBarValue_Value") != std::string::npos)
            bar = value["valueString"];
        EXPECT_NE(bar.rfind("100", 0), 0u);
    }
    EXPECT_NE(label.find(kNoSpace), std::string::npos) << label;

    // A job the host delivers but whose files cannot be written: the operator reads
    // that, not that no source had the job.
    peer.Send("amqp://page_production_StringJobNumber_Value", "4712");
    const auto download = NextPanelValue(peer, kMessageText, "Job 4712 was received but is not loaded", 60);
    ASSERT_FALSE(download.empty()) << velquo.Output();
    EXPECT_NE(
        download.at("valueString").find("temp/LastJobDownload.job could not be written: " + std::string(kNoSpace)),
        std::string::npos)
        << download.at("valueString");
    peer.Send(kAnswer, "OK");

    EXPECT_EQ(Count(folder.Read("logs/cycle.log"), "Notice shown: The settings could not be saved"), 1u);
    EXPECT_EQ(folder.Read("setup/graphicalpreferences.xml"), preferences);
    EXPECT_EQ(folder.Read("temp/LastJob.job"), lastJob);
    EXPECT_EQ(folder.Read("backups/" + archive), archiveBytes);
    EXPECT_EQ(vqxtest::ChildProcess({"unzip", "-tq", (folder.Path() / "backups" / archive).string()}).Wait(), 0);

    // Once there is room again the change is saved, and a backup fills the bar.
    for (const vqxtest::Tmpfs* full : {&setup, &backups, &temp})
        full->Free();
    EXPECT_TRUE(WaitUntil([&] {
        return folder.Read("setup/graphicalpreferences.xml").find(">17</BirdViewTimeout>") != std::string::npos;
    }));
    peer.Send("amqp://pagebackuprestore_Command_Value", "amqp://pagebackuprestore_local_CreateBackup");
    EXPECT_FALSE(NextPanelValue(peer, "page_backuprestore__ProgressBarValue_Value", "100", 60).empty());

    velquo.Signal(SIGTERM);
    EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
}
} // namespace
