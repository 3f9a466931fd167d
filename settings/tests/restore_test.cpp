/*
 * Tests restoring setup files, logs and jobs from a zip archive into a working folder. The fixture
 * writes files that a restore brings back and files it leaves alone, and builds special archives
 * with Python's zipfile. After RestoreBackup the tests compare the files on disk and two figures:
 * the number of entries in the archive, and the number dealt with, which includes refused and
 * damaged ones. Further tests check that the setup stores stop saving and that EntriesStayInside
 * judges an archive by its entry names and links.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "NBackup.h"
#include "NDynamicSetupFile.h"
#include "NDynamicSetupSystem.h"
#include "NIntParam.h"
#include "NParamGroup.h"
#include "NRestore.h"
#include "NSetupAddress.h"
#include "NSetupSystem.h"
#include "SettingsTestSupport.h"

namespace fs = std::filesystem;

namespace
{
// Files a restore brings back, and files it leaves as they are.
const std::map<std::string, std::string> kRestored = {
    {"setup/machine.xml", "<root>machine</root>"},
    {"setup/process/process.xml", "process"},
    {"logs/cycle.log", "cycle line\n"},
    {"jobs/4711.job", std::string("JOB=4711\r\n\x1c\x1d", 12)},
    {"frames/abc.frame", "frame"},
};
// The archives hold these with other content than the test writes later, so an overwrite would
// show.
const std::vector<std::string> kKept = {"setup/materials.counters.xml", "setup/machine.counters.xml",
                                        "setup/toolstore/store.xml", "logs/ErrorHistory.csv", "temp/LastJob.job"};

class RestoreTest : public SettingsTest
{
protected:
    void WriteTree() const
    {
        for (const auto& [name, content] : kRestored)
            WriteFile(name, content);
        for (const std::string& name : kKept)
            WriteFile(name, "as backed up");
    }

    // The restored files are lost; their folders stay, as a machine would still
    // have them.
    void Wipe() const
    {
        // The folders matter: a restore does not create a missing one, as the entry
        // setup/missing/x.xml shows further down.
        for (const auto& [name, content] : kRestored)
            fs::remove(Path(name));
    }

    // The number of entries, or of those whose names hold none of the words.
    int EntryCount(const std::string& archive, const std::string& without = "") const
    {
        // The words reach the shell unquoted and are split there, so ".counters toolstore"
        // excludes names holding either. Without words every name counts, folder entries included.
        WriteFile("count.py", "import sys, zipfile\n"
                              "words = sys.argv[2:]\n"
                              "names = zipfile.ZipFile(sys.argv[1]).namelist()\n"
                              "print(len([n for n in names if not any(w in n for w in words)]))\n");
        return std::stoi(Run("/usr/bin/python3 count.py '" + archive + "' " + without).first);
    }

    // Builds an archive with Python's zipfile from lines "name<TAB>content", a
    // third field giving the entry's Unix mode in octal.
    void MakeArchive(const std::string& archive, const std::string& entries) const
    {
        // ZipInfo takes the name as given, so an entry can be absolute or hold dots and
        // backslashes. Creator 3 means Unix, where the upper 16 bits of the attributes hold the
        // mode: 120777 is a symbolic link, with its target as the content. Entries are stored
        // uncompressed by default.
        WriteFile("entries.txt", entries);
        WriteFile("make.py", "import sys, zipfile\n"
                             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                             "    for line in open('entries.txt').read().splitlines():\n"
                             "        f = line.split('\\t')\n"
                             "        i = zipfile.ZipInfo(f[0])\n"
                             "        if len(f) > 2:\n"
                             "            i.create_system = 3\n"
                             "            i.external_attr = int(f[2], 8) << 16\n"
                             "        z.writestr(i, f[1])\n");
        const auto [output, status] = Run("/usr/bin/python3 make.py '" + archive + "'");
        // A fatal assertion ends only this helper; the calling test runs on.
        ASSERT_EQ(status, 0) << output;
    }
};
} // namespace

TEST_F(RestoreTest, BackupWipeRestoreBringsBackTheDataAndLeavesTheRest)
{
    WriteTree();
    NBackup backup(nullptr);
    backup.Execute(0, "./backups/", "", nullptr);
    const std::string ours = backup.GetLastArchive();
    ASSERT_EQ(Run("zip -r -q made-by-zip.zip setup logs temp jobs frames").second, 0);

    for (const std::string& archive : {ours, std::string("made-by-zip.zip")})
    {
        SCOPED_TRACE(archive);
        Wipe();
        for (const std::string& name : kKept)
            WriteFile(name, "changed since");

        NRestore restore;
        restore.RestoreBackup(0, archive, "", false, false);
        for (const auto& [name, content] : kRestored)
            EXPECT_EQ(ReadFile(name), content) << name;
        for (const std::string& name : kKept)
            EXPECT_EQ(ReadFile(name), "changed since") << name;
        EXPECT_FALSE(Exists("setup/machine.xml.tmp"));

        // Counter and tool store entries are passed over uncounted.
        EXPECT_EQ(restore.TotalRestoreFiles.GetValue(), EntryCount(archive));
        // Entries for logs/ErrorHistory.csv and temp/LastJob.job count here although their files
        // stay unchanged; only names with .counters or toolstore are left out.
        EXPECT_EQ(restore.NumFilesRestored.GetValue(), EntryCount(archive, ".counters toolstore"));
        // Shows that the archive did hold entries to pass over; without them the count above would
        // prove nothing about skipping.
        EXPECT_LT(restore.NumFilesRestored.GetValue(), restore.TotalRestoreFiles.GetValue());
        EXPECT_FALSE(restore.FileProcessed.GetValue().empty());
    }
}

TEST_F(RestoreTest, BothSetupStoresStopBeforeAnythingIsRestored)
{
    WriteFile("setup/machine.xml", "from the archive");
    ASSERT_EQ(Run("zip -q backup.zip setup/machine.xml").second, 0);

    // The checksummed store saves changed files once a second from its thread.
    NUtils::NParamGroup group("machine", nullptr, 0);
    NIntParam speed;
    speed.Init(1, 0, 100, "Speed");
    group.Add(&speed);
    NDynamicSetupFile file("setup/machine.xml", "");
    file.Add(&group);
    NDynamicSetupSystem::Add(&file);
    NDynamicSetupSystem::GetSetup()->Resume();
    // Leaves a change waiting to be saved, which the store's thread would write over the restored
    // file if it kept running.
    speed.SetValue(2);

    NRestore restore;
    restore.RestoreBackup(0, "backup.zip", "", false, false);
    EXPECT_TRUE(NSetupSystem::mSetupSys.mStop);
    EXPECT_EQ(NDynamicSetupSystem::mSetupSys, nullptr);
    speed.SetValue(3);
    EXPECT_EQ(ReadFile("setup/machine.xml"), "from the archive");
}

TEST_F(RestoreTest, EntriesThatWouldLeaveTheWorkingFolderAreRefused)
{
    // The working folder sits one level down, so that names escaping it land in
    // this test's own folder.
    fs::create_directories(Path("work/setup"));
    fs::create_directories(Path("work/logs"));
    fs::create_directories(Path("outside"));
    // The name of an entry below setup/linked looks harmless; only the folder on disk shows that
    // it leads to outside.
    fs::create_symlink(Path("outside"), Path("work/setup/linked"));
    WriteFile("work/setup/materials.counters.xml", "counters");
    // Seen from work, setup/../../escaped.xml climbs out of setup and then out of work into the
    // test's own folder. The next entry is such a path written with backslashes.
    MakeArchive("crafted.zip", "setup/ok.xml\trestored\n"
                               "/setup/absolute.xml\tx\n"
                               "setup/../../escaped.xml\tx\n"
                               "setup\\..\\..\\escaped2.xml\tx\n"
                               "setup/link.xml\t/etc/passwd\t120777\n"
                               "setup/linked/through.xml\tx\n"
                               "setup/missing/x.xml\tx\n"
                               "temp/LastJob.job\tx\n"
                               "logs/ErrorHistory.csv\tx\n"
                               "setup/materials.counters.xml\tx\n");
    // This has to follow MakeArchive, whose script opens entries.txt relative to the working
    // folder. From here on the restore's names resolve below work, while Path still starts at the
    // test's folder.
    fs::current_path(Path("work"));

    NRestore restore;
    restore.RestoreBackup(0, "../crafted.zip", "", false, false);
    EXPECT_EQ(ReadFile("work/setup/ok.xml"), "restored");
    EXPECT_FALSE(Exists("escaped.xml"));
    EXPECT_FALSE(Exists("escaped2.xml"));
    // symlink_status looks at the link itself; exists on the bare path would follow it to its
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("work/setup/link.xml"))));
    EXPECT_FALSE(Exists("outside/through.xml"));
    EXPECT_FALSE(Exists("work/setup/missing"));
    EXPECT_FALSE(Exists("work/temp/LastJob.job"));
    EXPECT_FALSE(Exists("work/logs/ErrorHistory.csv"));
    EXPECT_EQ(ReadFile("work/setup/materials.counters.xml"), "counters");
    EXPECT_EQ(restore.TotalRestoreFiles.GetValue(), 10);
    // Of the ten entries just the counters entry goes uncounted. Refused entries add to the figure
    // too, so 9 does not mean nine files written.
    EXPECT_EQ(restore.NumFilesRestored.GetValue(), 9);
    // The log is written by its own thread, so the lines may arrive a little later.
    EXPECT_TRUE(WaitFor([this] {
        const std::string log = ReadFile("work/" + NLog::GetLogFileName(NLog::LOG_SYS));
        return log.find("Restore refused setup/../../escaped.xml") != std::string::npos &&
               log.find("Restore refused /setup/absolute.xml") != std::string::npos &&
               log.find("Restore refused setup/link.xml: links are not restored") != std::string::npos &&
               log.find("Restore refused setup/linked/through.xml") != std::string::npos;
    }));
}

TEST_F(RestoreTest, DamagedEntryLeavesTheFileAsItWas)
{
    WriteFile("setup/machine.xml", "good old settings");
    MakeArchive("damaged.zip", "setup/machine.xml\tDAMAGED-NEW-SETTINGS\n");
    std::string bytes = ReadFile("damaged.zip");
    // The uncompressed text can be found in the archive as it is. Flipping one bit turns the A at
    // offset 3 into a; the length stays the same, so only the entry's checksum tells of the
    // damage.
    bytes[bytes.find("DAMAGED-NEW") + 3] ^= 0x20;
    WriteFile("damaged.zip", bytes);

    NRestore restore;
    restore.RestoreBackup(0, "damaged.zip", "", false, false);
    EXPECT_EQ(ReadFile("setup/machine.xml"), "good old settings");
    EXPECT_FALSE(Exists("setup/machine.xml.tmp"));
    // The damaged entry still counts as dealt with.
    EXPECT_EQ(restore.NumFilesRestored.GetValue(), 1);
}

TEST_F(RestoreTest, ArchiveThatCannotBeOpenedRaises)
{
    WriteFile("garbage.zip", "this is no archive");
    for (const std::string archive : {"missing.zip", "garbage.zip"})
    {
        NRestore restore;
        try
        {
            restore.RestoreBackup(0, archive, "", false, false);
            ADD_FAILURE() << "no error for " << archive;
        }
        catch (const std::runtime_error& error)
        {
            // rfind with position 0 tests for a prefix, which leaves the reason at the end of the
            // message open.
            EXPECT_EQ(std::string(error.what()).rfind("Failed to open output file" + archive + ": ", 0), 0u)
                << error.what();
        }
        EXPECT_FALSE(Exists(archive) && archive == "missing.zip");
        EXPECT_EQ(restore.TotalRestoreFiles.GetValue(), 0);
    }
}

TEST_F(RestoreTest, ArchivesForOtherUnpackersAreCheckedByTheSameNameRules)
{
    // One entry that leads outside spoils the whole archive, whatever the others are. In
    // pkg/../../x the first .. cancels pkg and the second leaves the folder; a link is refused for
    // its type.
    const std::vector<std::pair<std::string, bool>> cases{
        {"pkg/a.deb\tx\npkg/sub/b.deb\tx\n", true},
        {"pkg/a.deb\tx\n/etc/cron.d/x\tx\n", false},
        {"pkg/../../x\tx\n", false},
        {"pkg\\..\\..\\x\tx\n", false},
        {"pkg/a.deb\tx\npkg/link\t/etc/passwd\t120777\n", false},
    };
    for (const auto& [entries, inside] : cases)
    {
        MakeArchive("bundle.zip", entries);
        EXPECT_EQ(NRestore::EntriesStayInside(Path("bundle.zip")), inside) << entries;
    }
    WriteFile("garbage.zip", "this is no archive");
    // An archive that cannot be read answers false here, where RestoreBackup raises.
    EXPECT_FALSE(NRestore::EntriesStayInside(Path("garbage.zip")));
    EXPECT_FALSE(NRestore::EntriesStayInside(Path("missing.zip")));
}
