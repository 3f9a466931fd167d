/*
 * Checks a log that queues lines in the calling thread and has a background writer append them to
 * one file per category. The program first moves into a temporary folder; a test then logs, polls
 * the category's file until the awaited text arrives and compares the lines. The log and its
 * settings are static, so a test that changes the level or the queue bound must set it again. The
 * tests use different categories, which keeps exact line counts possible.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FileEnvironment.h"
#include "NLog.h"
#include "NSystemTime.h"

namespace
{
std::string gTempDir;

// Every test program works in a fresh temporary folder, because the log writes
// "logs/" relative to the working folder and test cases may run side by side.
class TempFolderEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a modifiable
        // array, not a pointer to a literal.
        char pattern[] = "/tmp/vqx_log_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        gTempDir = pattern;
        ASSERT_EQ(chdir(gTempDir.c_str()), 0);
        ASSERT_EQ(mkdir("logs", 0775), 0);
    }

    void TearDown() override { RemoveTempFolder(); }

    // Static so that the exit test can call it too, since _Exit skips TearDown. If the working
    // folder can't be left, nothing is removed, and the error_code overload keeps a failed removal
    // from throwing.
    static void RemoveTempFolder()
    {
        if (chdir("/") != 0)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(gTempDir, ignored);
    }
};

VQX_FILE_ENVIRONMENT(new TempFolderEnvironment);

bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0;
}

// A file that doesn't exist yet reads as an empty string, so polling can begin before the writer
// has created it.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Lines keep their newline, and a tail without one is left out, so a half-written line isn't
// counted while polling.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end + 1 - start));
    return lines;
}

// The writer works once a second and offers no flush: poll the file, bounded.
std::string WaitForFile(const std::string& path, const std::function<bool(const std::string&)>& done)
{
    // On timeout the last text read is returned, so the caller's own checks fail and show what was
    // there instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::string text = ReadFile(path);
    while (!done(text) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = ReadFile(path);
    }
    return text;
}

std::string WaitForLines(const std::string& path, std::size_t count)
{
    return WaitForFile(path, [count](const std::string& text) { return Lines(text).size() >= count; });
}

// The date takes 10 characters, the space 1 and the time 12: 23 in all, the offset at which tests
// cut the stamp off.
const char* const kStamp = R"(\d{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2}\.\d{3})";
} // namespace

TEST(LogTest, LineCarriesTimeStampTagSourceAndText)
{
    // Times from before and after logging let a line stamped around midnight match one of the two
    // dates.
    const std::unique_ptr<NSystemTime> before(NSystemTime::GetCurrentTimes());
    const NLogSource source("Cycle");
    NLog::Log(&source, NLog::LOG_UI, NLog::LOG_WARNING, "x=%d", 5);
    NLog::Log(std::string("Cycle"), NLog::LOG_UI, NLog::LOG_WARNING, "x=%d", 5);

    const std::vector<std::string> lines = Lines(WaitForLines("logs/ui.log", 2));
    const std::unique_ptr<NSystemTime> after(NSystemTime::GetCurrentTimes());
    ASSERT_EQ(lines.size(), 2u);
    const std::regex format(std::string("^") + kStamp + R"( \[WRN\] Cycle: x=5\n$)");
    for (const std::string& line : lines)
    {
        EXPECT_TRUE(std::regex_match(line, format)) << line;
        const std::string date = line.substr(0, 10);
        EXPECT_TRUE(date == before->ToString(false).substr(0, 10) || date == after->ToString(false).substr(0, 10))
            << line;
    }
}

TEST(LogTest, LevelsGetTheirTagsAndLinesAboveTheMinimumAreDropped)
{
    // The first two calls leave no line: level 8 is above the maximum of 7, and a null source is
    // refused even for an error.
    const NLogSource source("Levels");
    NLog::Log(&source, NLog::LOG_PARAMS, static_cast<NLog::LOG_LEVEL>(8), "above debug");
    NLog::Log(static_cast<const NLogSource*>(nullptr), NLog::LOG_PARAMS, NLog::LOG_ERROR, "no source");
    for (int level = 0; level <= 7; ++level)
        NLog::Log(&source, NLog::LOG_PARAMS, static_cast<NLog::LOG_LEVEL>(level), "L%d", level);
    // L4 to L7 may still be queued when the minimum falls to 3, yet they are expected in the file.
    // The level must therefore be judged in the Log call, not when the line is written.
    NLog::mMinLogLevel = 3;
    NLog::Log(&source, NLog::LOG_PARAMS, NLog::LOG_INFO, "hidden");
    NLog::Log(&source, NLog::LOG_PARAMS, NLog::LOG_NOTICE, "shown");
    // Left at 3, the static minimum would swallow the LOG_INFO lines of later tests.
    NLog::mMinLogLevel = 7;

    const std::vector<std::string> lines = Lines(WaitForFile(
        "logs/params.log", [](const std::string& text) { return text.find("shown") != std::string::npos; }));
    const std::vector<std::string> expected = {" [ERR] Levels: L0\n", " [ERR] Levels: L1\n", " [WRN] Levels: L2\n",
                                               " [USR] Levels: L3\n", " [USR] Levels: L4\n", " [SWD] Levels: L5\n",
                                               " [SWD] Levels: L6\n", " [DBG] Levels: L7\n", " [USR] Levels: shown\n"};
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(23), expected[i]);
}

TEST(LogTest, LongTextIsCutAt2046Characters)
{
    // The limit covers the formatted text alone; stamp, tag, source name and newline come on top
    // of the 2046 characters.
    const NLogSource source("Long");
    const std::string text(3000, 'a');
    NLog::Log(&source, NLog::LOG_COMM, NLog::LOG_INFO, "%s", text.c_str());

    const std::vector<std::string> lines = Lines(WaitForLines("logs/comm.log", 1));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(23), " [USR] Long: " + std::string(2046, 'a') + "\n");
}

TEST(LogTest, FileMovesAsideOncePastItsLimit)
{
    // The limits, 512 and 60, are compared with whole thousands of bytes: 513000 / 1000 = 513
    // exceeds 512 and the file moves, while 512999 / 1000 = 512 does not. For tools the turning
    // point is 61000.
    const struct
    {
        NLog::LOG_CATEGORY category;
        std::string name;
        std::size_t size;
        bool moves;
    } cases[] = {
        // Rows alternate between the categories so each row's file is left alone by
        // the pass that wrote the previous row.
        {NLog::LOG_CYCLE, "cycle", 513000, true},
        {NLog::LOG_TOOLS, "tools", 61000, true},
        {NLog::LOG_CYCLE, "cycle", 512999, false},
        {NLog::LOG_TOOLS, "tools", 60999, false},
    };
    const NLogSource source("Rotation");
    for (const auto& c : cases)
    {
        const std::string file = "logs/" + c.name + ".log";
        const std::string older = "logs/" + c.name + "0.log";
        const std::string full(c.size, 'o');
        WriteFile(file, full);
        WriteFile(older, "older generation\n");

        // The filler written above doesn't contain this marker, so finding it means that this
        // row's line has arrived.
        const std::string marker = "row " + std::to_string(c.size);
        NLog::Log(&source, c.category, NLog::LOG_INFO, "%s", marker.c_str());
        const std::string text =
            WaitForFile(file, [&](const std::string& t) { return t.find(marker) != std::string::npos; });

        // Compared with EXPECT_TRUE: a failure would print half a megabyte otherwise.
        std::string line;
        if (c.moves)
        {
            EXPECT_TRUE(ReadFile(older) == full) << c.size;
            line = text;
        }
        else
        {
            EXPECT_EQ(ReadFile(older), "older generation\n") << c.size;
            EXPECT_TRUE(text.compare(0, c.size, full) == 0) << c.size;
            // After a timeout the text may be shorter than the filler, and substr throws when its
            // start lies past the end.
            line = text.size() >= c.size ? text.substr(c.size) : std::string();
        }
        const std::regex format(std::string("^") + kStamp + " \\[USR\\] Rotation: " + marker + "\n$");
        EXPECT_TRUE(std::regex_match(line, format)) << c.size << ": " << line.substr(0, 200);
    }
}

TEST(LogTest, EveryCategoryHasItsFileUnderLogs)
{
    // Indexed by category value, so the names must follow the order of the enum. A surplus name
    // doesn't compile, but a missing one leaves a null pointer at the end.
    const char* const names[NLog::LOG_CATEGORY_COUNT] = {
        "init",  "cycle",      "params",     "comm",        "sys",       "dcs",      "tpl",
        "ui",    "automation", "throughput", "tools",       "blockless", "registry", "test screen",
        "robot", "machine",    "io",         "calibration", "pvt_sender"};
    const NLogSource source("Files");
    // A pass creates the file of every category it visits while lines are queued. The
    // second line is queued after the first was written, so it waits for a whole pass.
    for (const char* text : {"first", "second"})
    {
        NLog::Log(&source, NLog::LOG_PVT_SENDER, NLog::LOG_INFO, "%s", text);
        WaitForFile("logs/pvt_sender.log", [text](const std::string& t) { return t.find(text) != std::string::npos; });
    }
    for (int category = 0; category < NLog::LOG_CATEGORY_COUNT; ++category)
    {
        const std::string path = NLog::GetLogFileName(static_cast<NLog::LOG_CATEGORY>(category));
        EXPECT_EQ(path, std::string("logs/") + names[category] + ".log");
        EXPECT_TRUE(Exists(path)) << path;
    }
    EXPECT_EQ(NLog::mLogMaxSize[NLog::LOG_TOOLS], 60);
    EXPECT_EQ(NLog::mLogMaxSize[NLog::LOG_CYCLE], 512);
}

TEST(LogTest, LinesFromManyThreadsArriveWholeAndInOrder)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 250;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            // The source ends with its thread while its lines may still be queued, so the log must
            // not need it after Log returns.
            const NLogSource source("Writer" + std::to_string(t));
            for (int i = 0; i < kLines; ++i)
                NLog::Log(&source, NLog::LOG_SYS, NLog::LOG_DETAIL, "thread %d line %d", t, i);
        });
    for (auto& writer : writers)
        writer.join();

    const std::vector<std::string> lines = Lines(WaitForLines("logs/sys.log", kThreads * kLines));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // The next line number due from each thread. Order holds within a thread, while lines of
    // different threads may interleave.
    int next[kThreads] = {};
    const std::regex format(std::string("^") + kStamp + R"( \[SWD\] Writer(\d): thread (\d) line (\d+)\n$)");
    for (const std::string& line : lines)
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, format)) << line;
        const int t = std::stoi(match[1]);
        ASSERT_EQ(match[2], match[1]) << line;
        EXPECT_EQ(std::stoi(match[3]), next[t]++) << line;
    }
}

// A burst far past a small bound between two passes of the writer: every line is
// either written or counted in a drop line, and lines queued once the writer has
// made room are written again.
TEST(LogTest, FullQueueDropsLinesAndSaysHowManyOnceThereIsRoom)
{
    const std::size_t bound = NLog::mMaxQueuedBytes;
    NLog::mMaxQueuedBytes = 64 * 1024;
    const NLogSource source("Burst");
    // With 1000 characters of padding at most 65 lines fit into 65536 bytes, so a burst of 2000
    // overruns the queue.
    const std::string padding(1000, 'p');
    constexpr int kLines = 2000;
    for (int i = 0; i < kLines; ++i)
        NLog::Log(&source, NLog::LOG_ROBOT, NLog::LOG_INFO, "line %d %s", i, padding.c_str());
    NLog::mMaxQueuedBytes = bound;

    const std::string tail = " " + padding + "\n";
    const std::regex written(std::string("^") + kStamp + R"( \[USR\] Burst: line (\d+)$)");
    const std::regex dropped(std::string("^") + kStamp +
                             R"( \[WRN\] Log system: (\d+) lines dropped: the log queue was full\n$)");
    struct Counts
    {
        int written = 0;
        long dropped = 0;
    };
    // Lines of neither kind are ignored, such as the one logged after the burst. Polling calls
    // this on the whole file again.
    const auto count = [&](const std::vector<std::string>& lines) {
        Counts counts;
        int next = 0;
        for (const std::string& line : lines)
        {
            std::smatch match;
            const bool padded =
                line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
            const std::string head = padded ? line.substr(0, line.size() - tail.size()) : std::string();
            if (padded && std::regex_match(head, match, written))
            {
                EXPECT_GE(std::stoi(match[1]), next) << "out of order: " << line.substr(0, 60);
                next = std::stoi(match[1]) + 1;
                ++counts.written;
            }
            else if (std::regex_match(line, match, dropped))
            {
                counts.dropped += std::stol(match[1]);
            }
        }
        return counts;
    };
    // A slow writer may take the queue in the middle of the burst and drop again after
    // its first drop line: wait until every line of the burst is written or counted.
    WaitForFile("logs/robot.log", [&](const std::string& t) {
        const Counts counts = count(Lines(t));
        return counts.written + counts.dropped >= kLines;
    });
    NLog::Log(&source, NLog::LOG_ROBOT, NLog::LOG_INFO, "after the burst");
    const std::vector<std::string> lines = Lines(WaitForFile(
        "logs/robot.log", [](const std::string& t) { return t.find("after the burst") != std::string::npos; }));
    const Counts counts = count(lines);
    EXPECT_GT(counts.dropped, 0);
    EXPECT_LT(counts.written, kLines);
    // A larger sum would mean a line both written and counted as dropped, a smaller one a line
    // lost without notice.
    EXPECT_EQ(counts.written + counts.dropped, kLines);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Burst: after the burst"), std::string::npos) << lines.back();
}

TEST(LogTest, SafeStringShowsUnprintableBytesInHex)
{
    // The literal is split before B because B is a hex digit and would be read as part of the \x1D
    // escape. The row that starts with a zero byte gives its length, 3, since the string would
    // otherwise end there. Space and ~ are the outermost printable characters and stay unchanged.
    const struct
    {
        std::string raw;
        std::string safe;
    } cases[] = {
        {std::string("A\x1D"
                     "B"),
         "A<1D>B"},
        {"\r\n", "<0D><0A>"},
        {std::string("\0\x7F\xFF", 3), "<00><7F><FF>"},
        {" ~Az09", " ~Az09"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NLog::GetCStyleSafeString(c.raw, true), c.safe) << c.safe;
}

TEST(LogTest, DestroyingTheLogStopsTheWriterAndDropsLaterLines)
{
    // The threadsafe style starts the test program afresh for the child; a plain fork would not
    // carry the writer's thread over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Waiting for the first line shows that the writer works before the log is deleted. The later
    // Log call must not create a new instance, so mInstance is checked a second time. The child
    // removes its own folder before _Exit, and code 0 requires both checks to hold.
    EXPECT_EXIT(
        {
            const NLogSource source("End");
            NLog::Log(&source, NLog::LOG_MACHINE, NLog::LOG_INFO, "before");
            WaitForLines("logs/machine.log", 1);
            delete NLog::GetInstance();
            const bool stopped = NLog::mHasTerminated && NLog::mInstance == nullptr;
            NLog::Log(&source, NLog::LOG_MACHINE, NLog::LOG_INFO, "after");
            const bool dropped = NLog::mInstance == nullptr;
            TempFolderEnvironment::RemoveTempFolder();
            std::_Exit(stopped && dropped ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
