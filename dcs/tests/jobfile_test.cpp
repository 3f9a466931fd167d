/*
 * Checks that jobs survive being stored in files and that their names and paths cannot lead out of
 * the job folder. A packet is written either raw, as the framed exchange that is fed to the
 * receiver again, or as plain record lines that ReadPacket takes back. NDcsJobFilePath judges
 * names and resolves them within a folder, following links, and the packet itself refuses paths
 * with a parent component. The remaining tests cover writes that fail or run at the same time,
 * after which the file must still hold one whole job.
 */
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DcsTestSupport.h"
#include "NDcsBinaryTrace.h"
#include "NDcsJobFilePath.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"
#include "NInputStream.h"
#include "NLog.h"
#include "NStreamTransfer.h"

using namespace DcsTest;

namespace
{
// A received job with a packed trace whose coded bytes hold NUL, blanks, "," and ";".
std::string ReceivedFrame()
{
    // The second argument is the trace format and matches the 2 at the start of TRCFMT below; the
    // 4 there is the number of values.
    const std::string trace = Bytes(NDcsBinaryTrace::ConvertToBinaryData({0x2000, 0x2C3B, 0x0020, 0x0000}, 2));
    const std::string records = "JOB=77\r\nTRCFMT=2;4;U;B;F\r\nR=" + trace + "\r\nA=" + trace + "\r\nDBL=18\r\n";
    return Frame(records);
}
} // namespace

TEST(JobFileTest, BothFormsKeepBinaryTracesIntact)
{
    TempFolder folder;
    NDcsPacket received;
    Receive(received, ReceivedFrame());
    ASSERT_TRUE(received.IsValid());

    received.WritePacket(folder.Path("raw.job"), true);
    EXPECT_EQ(folder.Read("raw.job"), ReceivedFrame());

    received.WritePacket(folder.Path("record.job"), false);
    // The record form is each record's raw line with a single line feed, in place of the CR LF
    // used in the frame.
    std::string expected;
    for (std::size_t i = 0; i < received.GetRecordCount(); ++i)
        expected += received.GetRecord(i)->GetRawLine() + "\n";
    EXPECT_EQ(folder.Read("record.job"), expected);

    NDcsPacket read;
    read.ReadPacket(folder.Path("record.job"));
    EXPECT_EQ(Lines(read), Lines(received));
    // Index 2 is the R record, after JOB and TRCFMT. Comparing the decoded bytes shows that
    // separators inside the trace did not split it.
    EXPECT_EQ(read.GetRecord(2)->GetBinaryValue(), received.GetRecord(2)->GetBinaryValue());
    EXPECT_EQ(read.GetText(), received.GetText());
    EXPECT_EQ(read.GetRawText(), expected);

    // The raw form is what a file link feeds to the receiver.
    NDcsPacket again;
    Receive(again, folder.Read("raw.job"));
    EXPECT_TRUE(again.IsValid());
    EXPECT_EQ(Lines(again), Lines(received));
}

TEST(JobFileTest, RecordFormWritesEachRawLine)
{
    TempFolder folder;
    NDcsPacket packet;
    // The blanks around label and value must reach the file as they are, since the raw line is
    // written and not a tidied one. The second record has no "=" and comes out as an empty line.
    packet.addRecord(new NDcsRecord("  JOB = 5 "));
    packet.addRecord(new NDcsRecord("DO"));
    packet.addRecord(new NDcsRecord("REM=a,b"));
    std::filesystem::create_directory(folder.Path("temp"));
    // The backslash has to work as a folder separator here, because the file is then looked for
    // under "temp/".
    packet.WritePacket(folder.Path("temp") + "\\LastJob.job", false);
    EXPECT_EQ(folder.Read("temp/LastJob.job"), "  JOB = 5 \n\nREM=a,b\n");
    EXPECT_FALSE(std::filesystem::exists(folder.Path("temp/LastJob.job.tmp")));
}

TEST(JobFileTest, MissingOrEmptyFileLeavesThePacket)
{
    TempFolder folder;
    folder.Write("empty.job", "");
    NDcsPacket packet;
    packet.addRecord(new NDcsRecord("JOB=1"));
    // Neither a missing nor an empty file is an error. Both leave the existing records in place,
    // so a caller cannot tell from an exception that nothing was loaded.
    packet.ReadPacket(folder.Path("missing.job"));
    packet.ReadPacket(folder.Path("empty.job"));
    EXPECT_EQ(Lines(packet), (std::vector<std::string>{"JOB=1"}));
    EXPECT_EQ(packet.GetRawText(), "");
}

TEST(JobFileTest, PathsLeadingOutOfTheirFolderAreRefused)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.Path("savedJobs"));
    folder.Write("secret", "KEEP");
    NDcsPacket packet;
    packet.addRecord(new NDcsRecord("JOB=1"));
    // The parent component is refused with either kind of slash and at either end of the path, for
    // reading as well as writing.
    for (const std::string& path : {folder.Path("savedJobs/../secret"), folder.Path("savedJobs\\..\\secret"),
                                    std::string("../x.job"), std::string("..")})
    {
        EXPECT_EQ(ThrownId([&] { packet.WritePacket(path, false); }), "NDcsPacket/ERR_JOB_FILE_PATH") << path;
        EXPECT_EQ(ThrownId([&] { packet.ReadPacket(path); }), "NDcsPacket/ERR_JOB_FILE_PATH") << path;
    }
    EXPECT_EQ(folder.Read("secret"), "KEEP");
    EXPECT_EQ(Lines(packet), (std::vector<std::string>{"JOB=1"}));
    // Dots inside a name are no parent folder.
    packet.WritePacket(folder.Path("savedJobs/a..b.job"), false);
    EXPECT_EQ(folder.Read("savedJobs/a..b.job"), "JOB=1\n");
}

TEST(JobFileTest, FailedWriteIsReportedAndKeepsThePreviousFile)
{
    TempFolder folder;
    NDcsPacket packet;
    packet.DecodePacket("JOB=2\n");
    EXPECT_EQ(ThrownId([&] { packet.WritePacket(folder.Path("no-such-folder/2.job"), false); }),
              "NDcsPacket/ERR_JOB_FILE_WRITE");

    folder.Write("2.job", "JOB=1\n");
    // A folder that occupies the temporary name makes the write fail before the real file is
    // touched. This is what keeps the old job readable: new content goes to the ".tmp" file first.
    std::filesystem::create_directory(folder.Path("2.job.tmp"));
    EXPECT_EQ(ThrownId([&] { packet.WritePacket(folder.Path("2.job"), false); }), "NDcsPacket/ERR_JOB_FILE_WRITE");
    EXPECT_EQ(folder.Read("2.job"), "JOB=1\n");
}

TEST(JobFilePathTest, NamesFromOutside)
{
    // The length limit lies between 32 and 33 characters. The name with a NUL is built with an
    // explicit length of 3, otherwise it would end after "a" and be a valid name.
    const struct
    {
        std::string name;
        bool valid;
    } cases[] = {
        {"12345", true},
        {"Job_7-b.2", true},
        {std::string(32, 'a'), true},
        {std::string(33, 'a'), false},
        {"", false},
        {".hidden", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"a b", false},
        {"a;b", false},
        {"a:b", false},
        {std::string("a\0b", 3), false},
        {"\xC3\xA9t\xC3\xA9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NDcsJobFilePath::IsValidName(c.name), c.valid) << NLog::GetCStyleSafeString(c.name);
}

TEST(JobFilePathTest, ResolvesOnlyInsideTheFolder)
{
    TempFolder folder;
    const std::string jobs = folder.Path("savedJobs");
    std::filesystem::create_directory(jobs);
    EXPECT_EQ(NDcsJobFilePath::Resolve(jobs, "123", ".job"), jobs + "/123.job");
    // The folder text is used as given, so a trailing slash is doubled in the result and not
    // removed.
    EXPECT_EQ(NDcsJobFilePath::Resolve(jobs + "/", "123", ".job"), jobs + "//123.job");
    // The folder need not exist yet, and the extension may be left out.
    EXPECT_EQ(NDcsJobFilePath::Resolve(folder.Path("notYet"), "1"), folder.Path("notYet") + "/1");
    EXPECT_EQ(ThrownId([&] { NDcsJobFilePath::Resolve(jobs, "../123", ".job"); }),
              "NDcsJobFilePath/ERR_INVALID_JOB_NAME");
    EXPECT_EQ(ThrownId([&] { NDcsJobFilePath::Resolve(jobs, ""); }), "NDcsJobFilePath/ERR_INVALID_JOB_NAME");

    // A link in the folder that leads elsewhere.
    std::filesystem::create_symlink(folder.Path("outside.job"), jobs + "/evil.job");
    EXPECT_EQ(ThrownId([&] { NDcsJobFilePath::Resolve(jobs, "evil", ".job"); }),
              "NDcsJobFilePath/ERR_PATH_OUTSIDE_FOLDER");
    // The first step of this link stays in the folder and the second leaves it, so links have to
    // be followed to their end.
    std::filesystem::create_symlink("evil.job", jobs + "/chain.job");
    EXPECT_EQ(ThrownId([&] { NDcsJobFilePath::Resolve(jobs, "chain", ".job"); }),
              "NDcsJobFilePath/ERR_PATH_OUTSIDE_FOLDER");
    // A link that stays inside is accepted, even though 5.job does not exist. The result is the
    // path of the link, not of its target.
    std::filesystem::create_symlink("5.job", jobs + "/6.job");
    EXPECT_EQ(NDcsJobFilePath::Resolve(jobs, "6", ".job"), jobs + "/6.job");
    // A folder reached through a link is still that folder.
    std::filesystem::create_directory_symlink(jobs, folder.Path("jobsLink"));
    EXPECT_EQ(NDcsJobFilePath::Resolve(folder.Path("jobsLink"), "5", ".job"), folder.Path("jobsLink") + "/5.job");
}

TEST(JobFilePathTest, ParentComponents)
{
    // Just a component that is exactly ".." counts, with either slash as separator. Names such as
    // "a..b" or "..." in the second list are ordinary.
    for (const char* path : {"..", "../a", "a/..", "a/../b", "a\\..\\b", "/x/.."})
        EXPECT_TRUE(NDcsJobFilePath::HasParentComponent(path)) << path;
    for (const char* path : {"", "a", "a..b", "..a/b", "a/b..", "./a", "/x/.../y"})
        EXPECT_FALSE(NDcsJobFilePath::HasParentComponent(path)) << path;
}

TEST(JobFileTest, WritersAtOnceNeverTearTheFile)
{
    TempFolder folder;
    const std::string path = folder.Path("7.job");
    NDcsPacket first;
    // The two jobs differ in length and digits, so a mixture of both or a leftover tail of the
    // longer one matches neither expected text.
    first.DecodePacket("JOB=7\nDBL=" + std::string(4000, '1') + "\n");
    NDcsPacket second;
    second.DecodePacket("JOB=7\nDBL=" + std::string(3000, '2') + "\nDO=B\n");
    // Both threads may set this flag, hence the atomic. It is checked once, after the join.
    std::atomic<bool> torn{false};
    auto write = [&](const NDcsPacket& packet) {
        for (int i = 0; i < 200; ++i)
        {
            packet.WritePacket(path, false);
            // The text read back may be the other thread's job, as that one can write in between.
            // Either complete job is accepted; an empty, partial or mixed file is not.
            const std::string text = folder.Read("7.job");
            if (text != "JOB=7\nDBL=" + std::string(4000, '1') + "\n" &&
                text != "JOB=7\nDBL=" + std::string(3000, '2') + "\nDO=B\n")
                torn = true;
        }
    };
    std::thread other([&] { write(second); });
    write(first);
    other.join();
    EXPECT_FALSE(torn);
}
