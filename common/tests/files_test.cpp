/*
 * Runs the folder, file reader and file writer classes against real files and checks results, disk
 * content and log text. The fixture makes a temporary folder the working folder before a test and
 * removes it afterwards, so that tests share no files. A test typically builds a small tree with
 * Write and Age, calls the class under test, then compares the returned paths and reads files back
 * with Read. Directory order is undefined, so lists go through Sorted unless their order is itself
 * under test. Many paths are given with backslashes to check that these become slashes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NDoubleParam.h"
#include "NFileReader.h"
#include "NFileWriter.h"
#include "NFolder.h"
#include "NObserver.h"

namespace fs = std::filesystem;

namespace
{
// Each test works in a fresh folder that is also the working folder, so that
// relative paths and the log's "logs/" land there.
class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the change of folder, because TearDown has to return there.
        mPrevious = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "vqx-files-XXXXXX").string();
        // mkdtemp replaces the six X in the string's own buffer, so pattern holds the real folder
        // name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        fs::current_path(mRoot);
        fs::create_directory("logs");
    }

    void TearDown() override
    {
        // Leave the folder before deleting it: with a deleted working folder, the
        // fs::current_path() call in the next SetUp would throw.
        fs::current_path(mPrevious);
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of the
        // teardown.
        fs::remove_all(mRoot, ignored);
    }

    std::string Path(const std::string& name) const { return mRoot + "/" + name; }

    // Creates missing parent folders and replaces an existing file. A failed assertion in here
    // ends only this helper, not the test that called it.
    void Write(const std::string& name, const std::string& content) const
    {
        fs::create_directories(fs::path(Path(name)).parent_path());
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out << content;
        ASSERT_TRUE(out.good()) << name;
    }

    // A missing file reads as "", just like an empty one, so tests that need a file to be absent
    // ask fs::exists instead.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Dates the file `seconds` into the past (negative: into the future).
    void Age(const std::string& name, long seconds) const
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // The first entry is the access time and stays at now, the second is the modification
        // time. Age("d/b.zip", 10) therefore makes the file look last modified ten seconds ago.
        const timespec times[2] = {now, {now.tv_sec - seconds, now.tv_nsec}};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0) << name;
    }

    std::string mRoot;
    fs::path mPrevious;
};

// Takes the list by value, so the caller's list keeps its order and temporaries can be passed.
std::vector<std::string> Sorted(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// The writer flushes once a second and offers no flush: poll the file, bounded.
bool WaitForText(const std::string& path, const std::string& text)
{
    // Fifteen seconds leave ample room for a flush that comes once a second, even on a loaded
    // machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;)
    {
        // Opened anew on each pass, so that the search covers the whole file and also finds one
        // that did not exist on an earlier pass.
        std::ifstream in(path);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find(text) != std::string::npos)
            return true;
        // Checked after the search, so the file is read at least once and text found late still
        // counts.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Keeps the value of an NDoubleParam at each notification, in order. The cast is unchecked, so it
// may observe nothing but NDoubleParam objects.
class ProgressRecorder : public NObserver
{
public:
    void UpdateObserver(NObservable* subject, void*) override
    {
        mValues.push_back(static_cast<NDoubleParam*>(subject)->GetValue());
    }
    std::vector<double> mValues;
};
} // namespace

TEST(FolderSlashTest, AddAndRemoveSlash)
{
    const struct
    {
        // Only one trailing separator is removed: "a//" becomes "a/", and "/" becomes "".
        // RemoveSlash also takes a backslash, while AddSlash looks for a slash alone, so "a\"
        // becomes "a\/".
        std::string text, added, removed;
    } cases[] = {
        {"", "/", ""}, {"a", "a/", "a"}, {"a/", "a/", "a"}, {"a//", "a//", "a/"}, {"a\\", "a\\/", "a"}, {"/", "/", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(NFolder::AddSlash(c.text), c.added) << c.text;
        EXPECT_EQ(NFolder::RemoveSlash(c.text), c.removed) << c.text;
    }
}

TEST_F(FilesTest, FolderTurnsBackslashesIntoSlashesCreatesMissingFoldersAndLogsWhatItFound)
{
    fs::create_directory("setup");
    const NFolder existing("setup\\");
    EXPECT_EQ(existing.GetPath(), "setup");
    EXPECT_EQ(existing.GetName(), "setup");

    // The constructor itself creates both missing levels, "new" and "deep".
    const NFolder created(Path("new\\deep\\"));
    EXPECT_EQ(created.GetPath(), Path("new/deep"));
    EXPECT_EQ(created.GetName(), "deep");
    EXPECT_TRUE(fs::is_directory(Path("new/deep")));

    const NFolder empty;
    EXPECT_EQ(empty.GetPath(), "");
    EXPECT_EQ(empty.GetName(), "");

    EXPECT_TRUE(WaitForText("logs/io.log", "Folder: setup Is a valid Folder\n"));
    // A folder that had to be created is logged as not accessible, while the one that was already
    // there is logged as valid.
    EXPECT_TRUE(WaitForText("logs/io.log", "Folder: Cannot access " + Path("new/deep") + "\n"));
}

TEST_F(FilesTest, FolderOverAFileRaisesTheFileSystemError)
{
    Write("plain", "x");
    // The path exists but is no folder, so neither it nor anything below it can be created; the
    // error must reach the caller.
    EXPECT_THROW(NFolder("plain"), fs::filesystem_error);
    EXPECT_THROW(NFolder::CreateFolder("plain\\sub"), fs::filesystem_error);
    EXPECT_NO_THROW(NFolder::CreateFolder("a\\b\\c\\"));
    EXPECT_TRUE(fs::is_directory("a/b/c"));
    // Creating a folder that is already there is no error.
    EXPECT_NO_THROW(NFolder::CreateFolder("a/b/c"));
}

TEST_F(FilesTest, GetLineRemovesLineEndsAndTellsEmptyLinesFromTheEnd)
{
    Write("lines.txt", "abc\r\n\r\nxyz");
    NFileReader reader("lines.txt", NFileReader::MODE_TEXT);
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(reader.GetLine(), "abc");
    EXPECT_EQ(reader.GetLine(), "");
    // An empty result alone is ambiguous: here it was an empty line with text still to follow, so
    // callers must ask IsEndOfFile.
    EXPECT_FALSE(reader.IsEndOfFile());
    EXPECT_EQ(reader.GetLine(), "xyz");
    // The last line has no line end, so reading it already reaches the end of the file.
    EXPECT_TRUE(reader.IsEndOfFile());
    EXPECT_EQ(reader.GetLine(), "");

    // The last line ends in a lone "\r" at the end of the file, which is removed as well.
    Write("sub/unix.txt", "one\ntwo\r");
    NFileReader unix("sub\\unix.txt", NFileReader::MODE_TEXT);
    ASSERT_TRUE(unix.Open());
    EXPECT_EQ(unix.GetLine(), "one");
    EXPECT_EQ(unix.GetLine(), "two");
    EXPECT_TRUE(unix.IsEndOfFile());
}

TEST_F(FilesTest, ToStringGivesEveryRemainingByte)
{
    // The length is given because the text holds a NUL: "head\n" is 5 bytes and the rest 6, which
    // makes 11. After GetLine took the first line, ToString must return everything from offset 5.
    const std::string content("head\nA\0B\r\n\xff", 11);
    Write("bin", content);
    NFileReader reader("bin", NFileReader::MODE_BINARY);
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(reader.GetLine(), "head");
    EXPECT_EQ(reader.ToString(), content.substr(5));
    EXPECT_EQ(reader.ToString(), "");
}

TEST_F(FilesTest, ReaderWithoutAFileGivesEmptyTexts)
{
    for (const std::string path : {"", "missing.txt"})
    {
        NFileReader reader(path, NFileReader::MODE_BINARY);
        EXPECT_FALSE(reader.Open());
        EXPECT_FALSE(reader.IsOpen());
        // An unopened reader counts as being at its end, so a loop that reads until the end stops
        // at once.
        EXPECT_TRUE(reader.IsEndOfFile());
        EXPECT_EQ(reader.GetLine(), "");
        EXPECT_EQ(reader.ToString(), "");
    }
}

// Each writer lives in its own block, so it is destroyed before the file is opened again or read
// back.
TEST_F(FilesTest, WriterModesTruncateOrAppendAndAClosedWriterDoesNothing)
{
    {
        NFileWriter writer("sub\\out.txt", NFileWriter::MODE_WRITE);
        EXPECT_FALSE(writer.Open()); // the folder is missing
        writer.Write("lost");
    }
    fs::create_directory("sub");
    {
        NFileWriter writer("sub\\out.txt", NFileWriter::MODE_WRITE);
        ASSERT_TRUE(writer.Open());
        writer.Write("first\n");
    }
    {
        NFileWriter writer("sub/out.txt", NFileWriter::MODE_APPEND);
        ASSERT_TRUE(writer.Open());
        writer.Write(std::string("a\0b", 3));
    }
    // "first\n" has 6 bytes and the appended text 3, NUL included, so 9 show that appending kept
    // the old content.
    EXPECT_EQ(Read("sub/out.txt"), std::string("first\na\0b", 9));
    {
        // Without a mode the writer truncates: "new" replaces the 9 bytes.
        NFileWriter writer("sub/out.txt");
        ASSERT_TRUE(writer.Open());
        writer.Write("new");
    }
    EXPECT_EQ(Read("sub/out.txt"), "new");
}

TEST_F(FilesTest, FileExistsForFilesFoldersAndLinkedEntries)
{
    Write("sub/f.txt", "x");
    fs::create_symlink(Path("sub/f.txt"), Path("link"));
    // "nowhere" is never created. FileExists follows links, so this entry counts as missing
    // although the link itself is there.
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    EXPECT_TRUE(NFileReader::FileExists("sub\\f.txt"));
    EXPECT_TRUE(NFileReader::FileExists("sub"));
    EXPECT_TRUE(NFileReader::FileExists("link"));
    EXPECT_FALSE(NFileReader::FileExists("dangling"));
    EXPECT_FALSE(NFileReader::FileExists("missing"));
    EXPECT_FALSE(NFileReader::FileExists(nullptr));
    EXPECT_TRUE(NFileWriter::FileExists("sub\\f.txt"));
    EXPECT_FALSE(NFileWriter::FileExists("sub\\g.txt"));
}

TEST_F(FilesTest, FilesOrderedByAgeAndNewestFileByFilters)
{
    Write("d/b.zip", "b");
    Write("d/a.log", "a");
    Write("d/c.zip", "c");
    Age("d/b.zip", 10);
    Age("d/a.log", 5);
    Age("d/c.zip", 20);
    // A relative path, so that the folder's own path holds neither filter text.
    NFolder folder("d");
    const std::string base = "d/";

    // The ages are 5, 10 and 20 seconds, so youngest first gives a, b, c, which differs from the
    // order of creation.
    EXPECT_EQ(folder.GetFileList(true), (std::vector<std::string>{base + "a.log", base + "b.zip", base + "c.zip"}));
    EXPECT_EQ(Sorted(folder.GetFileList(false)), Sorted(folder.GetFileList(true)));
    // a.log is younger but fails the ending filter, which leaves b.zip at 10 seconds ahead of
    // c.zip at 20.
    EXPECT_EQ(folder.GetNewestFile("", ".zip"), base + "b.zip");
    EXPECT_EQ(folder.GetNewestFile("c", ".zip"), base + "c.zip");
    EXPECT_EQ(folder.GetNewestFile("", ".txt"), "");
    // An ending longer than the path must simply not match; a start position computed as path
    // length minus ending length would go below zero here.
    EXPECT_EQ(folder.GetNewestFile("", "/this/ending/is/longer/than/every/path/in/the/folder.zip"), "");
    EXPECT_EQ(folder.GetNewestFile("", ""), base + "a.log");

    // Whole seconds since the file was dated back; a loaded machine may scan late.
    const int64_t age = folder.GetFileAges().at(base + "b.zip");
    EXPECT_TRUE(age >= 10 && age < 60) << age;

    std::vector<std::string> names;
    for (unsigned int i = 0; i < folder.GetScannedFiles().size(); ++i)
        names.push_back(folder.GetFileName(i));
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"a.log", "b.zip", "c.zip"}));
    // Three files were scanned, so index 3 is the first one out of range.
    EXPECT_THROW(folder.GetFileName(3), std::out_of_range);
}

TEST_F(FilesTest, EqualAgesGoToTheSmallerPathAndFutureFilesAreYoungest)
{
    Write("d/y.txt", "");
    Write("d/x.txt", "");
    Write("d/z.txt", "");
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Both files get this one stamp. Two calls of Age read the clock separately and could land in
    // different seconds, which would break the tie.
    const timespec same[2] = {now, {now.tv_sec - 30, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("d/y.txt").c_str(), same, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, Path("d/x.txt").c_str(), same, 0), 0);
    Age("d/z.txt", -100);
    NFolder folder("d");

    EXPECT_EQ(folder.GetFileList(true), (std::vector<std::string>{"d/z.txt", "d/x.txt", "d/y.txt"}));
    // The file is dated 100 seconds ahead, so its age is about -100 and grows while the test runs;
    // -90 leaves ten seconds for that.
    EXPECT_LT(folder.GetFileAges().at("d/z.txt"), -90);
    EXPECT_EQ(folder.GetNewestFile("", ".txt"), "d/z.txt");
    EXPECT_EQ(folder.GetNewestFile("y", ""), "d/y.txt");
    // The same time stamp as the other two, not one taken a second later.
    ASSERT_EQ(utimensat(AT_FDCWD, Path("d/z.txt").c_str(), same, 0), 0);
    // The newest file changes from z to x, so GetNewestFile looks at the disk again instead of
    // using the earlier scan.
    EXPECT_EQ(folder.GetNewestFile("", ".txt"), "d/x.txt");
}

TEST_F(FilesTest, ScansListRegularFilesAndFoldersFollowingLinks)
{
    Write("outside/file.txt", "o");
    Write("d/file.txt", "f");
    Write("d/sub/inner.txt", "i");
    fs::create_symlink(Path("outside/file.txt"), Path("d/filelink"));
    fs::create_symlink(Path("outside"), Path("d/folderlink"));
    fs::create_symlink(Path("nowhere"), Path("d/dangling"));
    ASSERT_EQ(mkfifo(Path("d/pipe").c_str(), 0600), 0);

    // The trailing slash is dropped; otherwise the results would begin with "d//".
    NFolder folder("d/");
    folder.ScanForFiles();
    // A link counts as what it points to: filelink is a file and folderlink a folder. The dangling
    // link and the pipe are neither and appear in no list.
    EXPECT_EQ(Sorted(folder.GetScannedFiles()), (std::vector<std::string>{"d/file.txt", "d/filelink"}));
    EXPECT_EQ(folder.GetFileAges().size(), 2u);
    folder.ScanForFolders();
    EXPECT_EQ(Sorted(folder.GetScannedFolders()), (std::vector<std::string>{"d/folderlink", "d/sub"}));

    EXPECT_TRUE(NFolder(Path("empty")).GetFileList(true).empty());
    // The folder vanishes after the object was built, and a scan must then throw rather than look
    // like an empty folder.
    fs::remove_all("d");
    EXPECT_THROW(folder.ScanForFiles(), fs::filesystem_error);
    EXPECT_THROW(folder.ScanForFolders(), fs::filesystem_error);
}

TEST_F(FilesTest, ClearFolderLeavesAnEmptyFolderAndRemovesOnlyALinkNotItsTarget)
{
    Write("d/a.txt", "a");
    Write("d/sub/deeper/b.txt", "b");
    NFolder folder("d");
    folder.ClearFolder();
    EXPECT_TRUE(fs::is_directory("d"));
    EXPECT_TRUE(fs::is_empty("d"));

    Write("target/keep.txt", "k");
    fs::create_symlink(Path("target"), Path("linked"));
    NFolder linked("linked");
    linked.ClearFolder();
    // Clearing through a link replaces the link by a real, empty folder. Emptying the place it
    // points to would have deleted keep.txt.
    EXPECT_TRUE(fs::is_directory("linked"));
    EXPECT_FALSE(fs::is_symlink("linked"));
    EXPECT_EQ(Read("target/keep.txt"), "k");
}

TEST_F(FilesTest, CopyFiltersOnLowerCaseNamesAndRecursesIntoSubFolders)
{
    const std::string binary("\x89PNG\0\r\n", 7);
    Write("src/A.JOB", "upper");
    Write("src/b.job", binary);
    Write("src/c.txt", "text");
    Write("src/sub/d.job", "deep");
    Write("src/sub/e.txt", "deep text");
    NFolder source("src");

    // The filter is compared with the lower-cased file name, so A.JOB matches ".job". The returned
    // paths are those of the sources, not of the copies.
    const std::vector<std::string> jobs = source.CopyToAndReturnList("out\\jobs\\", true, ".job", nullptr, true);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0], "src/sub/d.job"); // sub-folders come first
    EXPECT_EQ(Sorted({jobs[1], jobs[2]}), (std::vector<std::string>{"src/A.JOB", "src/b.job"}));
    EXPECT_EQ(Read("out/jobs/A.JOB"), "upper");
    EXPECT_EQ(Read("out/jobs/b.job"), binary);
    EXPECT_EQ(Read("out/jobs/sub/d.job"), "deep");
    EXPECT_FALSE(fs::exists("out/jobs/c.txt"));
    EXPECT_FALSE(fs::exists("out/jobs/sub/e.txt"));

    // The filter itself is not lower-cased, so ".JOB" matches nothing, not even A.JOB. The
    // sub-folder is created all the same.
    EXPECT_TRUE(source.CopyToAndReturnList("upper", true, ".JOB", nullptr, true).empty());
    EXPECT_TRUE(fs::is_directory("upper/sub"));

    EXPECT_EQ(Sorted(source.CopyToAndReturnList("all", true, "*", nullptr, true)),
              (std::vector<std::string>{"src/A.JOB", "src/b.job", "src/c.txt", "src/sub/d.job", "src/sub/e.txt"}));
    EXPECT_EQ(Read("all/sub/e.txt"), "deep text");
}

TEST_F(FilesTest, CopyReportsProgressPerFolderWithoutReaching100)
{
    for (const char* name : {"src/1", "src/2", "src/3", "src/4", "src/sub/5", "src/sub/6"})
        Write(name, name);
    NDoubleParam progress;
    progress.Init(0, 0, 100, "progress");
    ProgressRecorder recorder;
    // Attached after Init, so the recorder sees only changes made by the copy.
    progress.AddObserver(&recorder);

    EXPECT_EQ(NFolder("src").CopyToAndReturnList("dst", true, "*", &progress, true).size(), 6u);
    // The sub-folder first (0 is no change from the start value), then the folder itself.
    EXPECT_EQ(recorder.mValues, (std::vector<double>{50, 0, 25, 50, 75}));
}

TEST_F(FilesTest, CopyNeitherFollowsNorWritesThroughLinks)
{
    Write("outside/secret.job", "secret");
    Write("outside/folder/hidden.job", "hidden");
    Write("src/real.job", "real");
    Write("src/victim.job", "new");
    Write("src/sub/inner.job", "inner");
    fs::create_symlink(Path("outside/secret.job"), Path("src/link.job"));
    fs::create_symlink(Path("outside/folder"), Path("src/linkedfolder"));
    // A pipe with a matching name: opening one for reading can block until a writer comes, so the
    // copy has to pass it by.
    ASSERT_EQ(mkfifo(Path("src/pipe.job").c_str(), 0600), 0);

    // The destination holds links where the copy would write.
    Write("kept/victim.job", "kept");
    fs::create_directory("dst");
    fs::create_symlink(Path("kept/victim.job"), Path("dst/victim.job"));
    fs::create_symlink(Path("kept"), Path("dst/sub"));

    const std::vector<std::string> copied = NFolder("src").CopyToAndReturnList("dst", true, ".job", nullptr, true);
    // victim.job and sub/inner.job are also missing from the list, because their destinations are
    // links.
    EXPECT_EQ(copied, (std::vector<std::string>{"src/real.job"}));
    EXPECT_EQ(Read("dst/real.job"), "real");
    // symlink_status looks at the entry itself, so a copied link would be noticed even if its
    // target were missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status("dst/link.job")));
    EXPECT_FALSE(fs::exists(fs::symlink_status("dst/linkedfolder")));
    EXPECT_FALSE(fs::exists(fs::symlink_status("dst/pipe.job")));
    EXPECT_EQ(Read("kept/victim.job"), "kept");
    EXPECT_FALSE(fs::exists("kept/inner.job"));
    EXPECT_TRUE(fs::is_symlink("dst/victim.job"));
}

TEST_F(FilesTest, CopyFlagsLeaveOutSubFoldersAndKeepExistingFiles)
{
    Write("src/a.job", "new a");
    Write("src/b.job", "new b");
    Write("src/sub/c.job", "c");
    Write("dst/a.job", "old a");

    // With both flags false, sub is skipped and a.job is left alone. The list names only files
    // that were really copied, so a.job is not in it.
    EXPECT_EQ(NFolder("src").CopyToAndReturnList("dst", false, "*", nullptr, false),
              (std::vector<std::string>{"src/b.job"}));
    EXPECT_EQ(Read("dst/a.job"), "old a");
    EXPECT_EQ(Read("dst/b.job"), "new b");
    EXPECT_FALSE(fs::exists("dst/sub"));
}

TEST_F(FilesTest, CopyThatCannotBeWrittenInFullIsNotReportedAndNotLeftBehind)
{
    Write("src/big.job", std::string(20000, 'x'));
    Write("src/small.job", "small");
    Write("src/blocked.job", "blocked");
    fs::create_directories("dst/blocked.job"); // a folder in the way

    // A file size limit makes the big copy a short write, as a full stick would.
    struct sigaction ignore
    {
    };
    struct sigaction previousAction
    {
    };
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
    // an error that the copy can handle.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previousAction), 0);
    rlimit previousLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    // Only the soft limit is lowered, because a process without privileges could not raise a
    // lowered hard limit again. big.job has 20000 bytes and passes 8192; small.job stays below.
    limit.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    const std::vector<std::string> copied = NFolder("src").CopyToAndReturnList("dst", true, "*", nullptr, true);

    // Restored before the checks, since limit and signal action hold for the whole process and
    // would affect later tests.
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);

    EXPECT_EQ(copied, (std::vector<std::string>{"src/small.job"}));
    // The partly written copy is removed, while the folder that blocked the other copy stays.
    EXPECT_FALSE(fs::exists("dst/big.job"));
    EXPECT_TRUE(fs::is_directory("dst/blocked.job"));
    EXPECT_EQ(Read("dst/small.job"), "small");
}

TEST_F(FilesTest, CurrentWorkingDirectoryHasNoTrailingSlash)
{
    EXPECT_EQ(NFolder::GetCurrentWorkingDirectory(), fs::current_path().string());
    // The root is the exception: its slash is the whole path and must not be cut off. TearDown
    // leaves "/" again.
    fs::current_path("/");
    EXPECT_EQ(NFolder::GetCurrentWorkingDirectory(), "/");
}
