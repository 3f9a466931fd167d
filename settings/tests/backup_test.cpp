/*
 * Runs NBackup on real files and judges the result from outside: what an archive holds, how it is
 * named, what happens when it can't be written or two backups run at once, and which old archives
 * are pruned. The tests lay out files, call Execute or LimitNumOfBackups, and then look with
 * unzip, Python or a directory listing. Paths such as "./backups/" are relative, so they depend on
 * the fixture's working folder being the current one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "NBackup.h"
#include "NDoubleParam.h"
#include "NLog.h"
#include "NStringParam.h"
#include "SettingsTestSupport.h"

namespace
{
// A working folder with files that every step of the archive content takes, and
// files beside them that no step takes.
const std::map<std::string, std::string> kTaken = {
    {"setup/machine.xml", "<root/>"},
    {"setup/commPreferences.xml.bad", "kept aside"},
    {"setup/process/process.xml", "process"},
    {"setup/toolstore/store.xml", "tools"},
    {"logs/cycle.log", "cycle line\n"},
    {"logs/ErrorHistory.csv", "Date,Time,Error(s)\n"},
    {"temp/LastJob.job", "REQ=JOB\r\n"},
    {"temp/images/deep/SingleImage.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
    {"jobs/4711.job", "JOB=4711\r\n"},
    {"frames/abc.frame", "frame"},
};
// Each name fails for a different reason: a wrong ending in a taken folder, a taken ending in a
// folder that is not, or a file one level too deep below "setup/process".
const std::vector<std::string> kLeftOut = {"setup/notes.txt", "logs/readme.txt", "jobs/readme", "savedJobs/17.job",
                                           "setup/process/old/inner.xml"};

class BackupTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        mSerial.Init("SN-01", "SerialNumber");
        mProgress.Init(0, 0, 100, "Progress");
    }

    void WriteTree() const
    {
        for (const auto& [name, content] : kTaken)
            WriteFile(name, content);
        for (const std::string& name : kLeftOut)
            WriteFile(name, "not taken");
    }

    // Reads the archive with a second zip implementation and prints one line per entry, the name
    // and the bytes in hex. Hex keeps binary content on a single line. Sorting by name gives the
    // order in which the std::map kTaken is walked, so both texts can be compared directly.
    std::string PythonListing(const std::string& archive) const
    {
        WriteFile("list.py", "import sys, zipfile\n"
                             "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                             "    for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
                             "        print(i.filename, z.read(i).hex())\n");
        // The script's error output is folded into the result, so a failure shows Python's own
        // message.
        const auto [output, status] = Run("/usr/bin/python3 list.py '" + archive + "'");
        EXPECT_EQ(status, 0) << output;
        return output;
    }

    // Backups made in a test body keep pointers to these two, which live until the fixture is
    // destroyed after the body.
    NStringParam mSerial;
    NDoubleParam mProgress;
};

// The archive name of a serial number at a given time.
std::string ArchiveName(const std::string& serial, std::time_t when)
{
    // tm_year counts from 1900 and tm_mon from 0. Nothing is padded: tm_mon 2 gives "3", and
    // 07:08:09 gives "7-8-9".
    std::tm local{};
    localtime_r(&when, &local);
    return "VQX_" + serial + "_" + std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
           std::to_string(local.tm_mday) + "_" + std::to_string(local.tm_hour) + "-" + std::to_string(local.tm_min) +
           "-" + std::to_string(local.tm_sec) + ".zip";
}

std::string Hex(const std::string& bytes)
{
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    // The bytes are taken as unsigned because a negative char would give a negative index. The
    // PNG's first byte 0x89 splits into 8 and 9 and becomes "89", in lower case as Python's hex()
    // writes it.
    for (unsigned char c : bytes)
    {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}
} // namespace

TEST_F(BackupTest, ArchiveHoldsTheMachineDataUnderRelativeNames)
{
    WriteTree();
    NBackup backup(&mSerial);
    // The bar reaches 100 only once the archive is there.
    struct Bar : NObserver
    {
        // Checked at every notice and in both directions: 100 without the archive sets the flag,
        // and so does an archive present below 100.
        void UpdateObserver(NObservable*, void*) override
        {
            const double value = progress->GetValue();
            if ((value >= 100.0) != std::filesystem::exists(backup->GetLastArchive()))
                early = true;
        }
        NDoubleParam* progress;
        NBackup* backup;
        bool early = false;
    } bar;
    // Both pointers must be set before the observer is added, since the first notice already
    // follows them.
    bar.progress = &mProgress;
    bar.backup = &backup;
    mProgress.AddObserver(&bar);
    // The source folder is given as an absolute path, while the names expected below are relative
    // to it.
    backup.Execute(0, "./backups/", std::filesystem::current_path().string() + "/", &mProgress);
    // The bar is a local that dies before mProgress, so it has to be taken off the list here.
    mProgress.RemoveObserver(&bar);
    EXPECT_FALSE(bar.early);

    const std::string archive = backup.GetLastArchive();
    // The whole name must match. Month and day start at 1 and have no leading zero, while hour,
    // minute and second may be a plain 0.
    EXPECT_TRUE(std::regex_match(archive, std::regex(R"(\./backups/VQX_SN-01_20\d\d-[1-9]\d?-[1-9]\d?_)"
                                                     R"((0|[1-9]\d?)-(0|[1-9]\d?)-(0|[1-9]\d?)\.zip)")))
        << archive;
    const auto [test, status] = Run("unzip -t '" + archive + "'");
    EXPECT_EQ(status, 0) << test;

    // The log's own writer may have made its category files in "logs/" by then; the
    // backup rightly takes them too. Everything else in the archive is the tree.
    std::set<std::string> logFiles;
    for (int category = 0; category < NLog::LOG_CATEGORY_COUNT; ++category)
        logFiles.insert(NLog::GetLogFileName(static_cast<NLog::LOG_CATEGORY>(category)));
    std::string expected;
    for (const auto& [name, content] : kTaken)
        expected += name + " " + Hex(content) + "\n";
    std::istringstream listing(PythonListing(archive));
    std::string taken;
    int entries = 0;
    for (std::string line; std::getline(listing, line); ++entries)
    {
        // The content in hex follows the last space; a log's name may hold one.
        const std::string name = line.substr(0, line.rfind(' '));
        // A name from kTaken is kept even if a log category uses it too. A name that is neither
        // expected nor a log also lands in the text and makes the comparison fail.
        if (kTaken.count(name) != 0 || logFiles.count(name) == 0)
            taken += line + "\n";
    }
    EXPECT_EQ(taken, expected);
    // The loop counted every line, including the log files filtered out above, because the backup
    // counts those as well.
    EXPECT_EQ(backup.NumFilesToZip.GetValue(), entries);
    EXPECT_EQ(backup.NumFilesZipped.GetValue(), entries);
    EXPECT_DOUBLE_EQ(mProgress.GetValue(), 100.0);
}

TEST_F(BackupTest, NameKeepsOnlyFileNameCharactersOfTheSerialNumber)
{
    struct Case
    {
        const char* serial; // null: no serial-number parameter
        const char* prefix;
    };
    // Without a parameter the serial part and its underscore are missing; an empty serial leaves
    // two underscores in a row. In the last case the six characters of "../../" and the space each
    // become an underscore, which makes seven after "VQX" with the fixed one. The closing "20" is
    // the start of the year.
    const Case cases[] = {
        {nullptr, "./backups/VQX_20"},
        {"", "./backups/VQX__20"},
        {"../../etc x", "./backups/VQX_______etc_x_20"},
    };
    for (const Case& c : cases)
    {
        NStringParam serial;
        serial.Init(c.serial == nullptr ? "" : c.serial, "SerialNumber");
        NBackup backup(c.serial == nullptr ? nullptr : &serial);
        // An empty working folder gives no archive, only its name.
        backup.Execute(0, "./backups/", "", nullptr);
        // Finding the prefix at position 0 means "starts with"; the rest of the name depends on
        // the clock.
        EXPECT_EQ(backup.GetLastArchive().rfind(c.prefix, 0), 0u) << backup.GetLastArchive();
    }
}

TEST_F(BackupTest, ArchiveThatCannotBeCreatedRaisesAndPrunesNothing)
{
    WriteTree();
    std::filesystem::create_directories(Path("backups"));
    // 22 files are more than the 19 that pruning leaves, so a pruning run would show. Their ages
    // go from 30 days down to 9.
    for (int i = 0; i < 22; ++i)
    {
        const std::string name = "backups/VQX_SN-01_2020-1-" + std::to_string(i + 1) + "_1-1-1.zip";
        WriteFile(name, "old");
        SetAge(name, 86400 * (30 - i));
    }
    // The names of this second and the next ones are taken already.
    std::filesystem::create_directories(Path("taken"));
    // The name contains the second of the backup, so the names for now and the nine seconds after
    // it are occupied to allow for a slow run.
    for (int ahead = 0; ahead < 10; ++ahead)
        WriteFile("taken/" + ArchiveName("SN-01", std::time(nullptr) + ahead), "someone else's");

    struct Case
    {
        const char* folder;
        const char* message;
    };
    const Case cases[] = {
        {"./nowhere/", "Failed to open output file./nowhere/VQX_SN-01_"},
        {"./taken/", "Failed to open output file./taken/VQX_SN-01_"},
        // Opening only checks the name; the archive is written when it is closed.
        {"/proc/", "Failed to open output file/proc/VQX_SN-01_"},
    };
    for (const Case& c : cases)
    {
        NBackup backup(&mSerial);
        // Set back for each case, so that the check after the catch sees only what this backup
        // reported.
        mProgress.SetValue(0.0);
        try
        {
            backup.Execute(0, c.folder, "", &mProgress);
            // Reached only if Execute returns normally. It records the failure without throwing,
            // so the handler below isn't entered.
            ADD_FAILURE() << "no error for " << c.folder;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
        EXPECT_LT(mProgress.GetValue(), 100.0) << c.folder;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("backups")), {}), 22);
    // A refused backup must leave the file that holds its name as it was.
    for (const auto& entry : std::filesystem::directory_iterator(Path("taken")))
        EXPECT_EQ(ReadFile("taken/" + entry.path().filename().string()), "someone else's");
    EXPECT_FALSE(std::filesystem::exists("/proc/" + ArchiveName("SN-01", std::time(nullptr))));
}

TEST_F(BackupTest, TwoBackupsAtOnceNeverReportAReplacedArchive)
{
    WriteTree();
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    // Each thread has its own NBackup; they share the serial number and the folder. The exception
    // is caught in here because one that leaves a thread function ends the program.
    auto run = [&] {
        NBackup backup(&mSerial);
        try
        {
            // Names differ only by the second. Two runs in the same second compete for one name
            // and the loser must raise, while runs in different seconds may both succeed. So the
            // test checks that the counts agree, not which outcome occurred.
            backup.Execute(0, "./backups/", "", nullptr);
            ++done;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string(error.what()).find("File already exists"), std::string::npos) << error.what();
            ++failed;
        }
    };
    std::thread first(run);
    std::thread second(run);
    first.join();
    second.join();
    // Each reported backup is an archive of its own; the same name is never
    // written twice.
    EXPECT_EQ(done + failed, 2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("backups")), {}), done.load());
    for (const auto& entry : std::filesystem::directory_iterator(Path("backups")))
        EXPECT_EQ(Run("unzip -tq '" + entry.path().string() + "'").second, 0);
}

TEST_F(BackupTest, PruningKeepsTheNewestThreeOfTodayAndNineteenInAll)
{
    std::filesystem::create_directories(Path("backups"));
    const std::string today = Today();
    // Today's four: the newest, then three older ones in name order a, b, c.
    const std::vector<std::pair<std::string, long>> files = {
        {"backups/VQX_0000_" + today + "_12-0-0.zip", 0},
        {"backups/VQX_0000_" + today + "_a.zip", 30},
        {"backups/VQX_0000_" + today + "_b.zip", 20},
        {"backups/VQX_0000_" + today + "_c.zip", 10},
        // Yesterday's name, however recent, never counts toward today's limit.
        {"backups/VQX_0000_2001-1-1_0-0-0.zip", 5},
        // Today's name but more than a day older than the newest.
        {"backups/VQX_0000_" + today + "_old.zip", 90000},
    };
    for (const auto& [name, age] : files)
    {
        WriteFile(name, "zip");
        // The age is set after writing, since writing renews the file's time.
        SetAge(name, age);
    }
    NBackup backup(nullptr);
    backup.LimitNumOfBackups();
    EXPECT_FALSE(Exists(files[1].first));
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        if (i != 1)
        {
            EXPECT_TRUE(Exists(files[i].first)) << files[i].first;
        }
    }

    // Past 19 files the oldest go first, whatever their names.
    for (int i = 0; i < 20; ++i)
    {
        // Five files are left from the first part, so these make 25 and six must go. Ages rise
        // with the number, which makes other14 to other19 the oldest. Even "_old", at 90000, is
        // younger than all of these and stays.
        const std::string name = "backups/other" + std::to_string(i);
        WriteFile(name, "x");
        SetAge(name, 200000 + i);
    }
    backup.LimitNumOfBackups();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("backups")), {}), 19);
    for (int i = 20 - 6; i < 20; ++i)
        EXPECT_FALSE(Exists("backups/other" + std::to_string(i)));
    EXPECT_TRUE(Exists("backups/other13"));
    EXPECT_TRUE(Exists(files[5].first));
}
