/*
 * Checks how the program starts, recovers its setup and stops, at two levels. The helper steps in
 * VelquoStartup are called directly in the test process, with files in the current folder where
 * they touch any. The other tests run the real program on a WorkingFolder and judge it by its
 * output, its exit status and the files it leaves. Those runs share one order: fill the folder,
 * start Velquo, wait for a text where input or a signal must follow, then call Finish before
 * reading the files, so that nothing is still being written.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CycleTestFolder.h"
#include "StartupSteps.h"
#include "VelquoProcess.h"

namespace
{
namespace fs = std::filesystem;
using velquotest::Velquo;
using velquotest::WorkingFolder;

TEST(StartupStepsTest, OnlyAFolderBelowTheInstallPathMovesToTheInstallFolder)
{
    // The result is the fixed install path with a closing slash, not a piece cut from the input.
    // The match may begin anywhere: "/mnt/usb/opt/kestova/velquo/x" also yields
    // "/opt/kestova/velquo/", while the parent "/opt/kestova" yields nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"/opt/kestova/velquo", "/opt/kestova/velquo/"},
        {"/opt/kestova/velquo/logs", "/opt/kestova/velquo/"},
        {"/mnt/usb/opt/kestova/velquo/x", "/opt/kestova/velquo/"},
        {"/home/operator/velquo", std::nullopt},
        {"/opt/kestova", std::nullopt},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(VelquoStartup::WorkingFolderFor(folder), expected) << folder;
}

TEST(StartupStepsTest, OnlyAWholeNumberIsAccepted)
{
    // Blanks and a carriage return around the number are accepted, but a sign must touch its
    // digits, so "- 3" fails. The last case has 20 digits, more than a 64-bit long can hold, and
    // must give no value rather than a clamped one.
    const std::vector<std::pair<std::string, std::optional<long>>> cases{
        {"42", 42},
        {" -7 ", -7},
        {"+3\r", 3},
        {"0", 0},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"- 3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(VelquoStartup::ParseWholeNumber(line), expected) << '"' << line << '"';
}

class RecoveryTest : public CycleTestFolder
{
};

TEST_F(RecoveryTest, TheSetupMovesAsideAndOnlyTheMachineFileComesBack)
{
    // Plain text instead of XML is enough here: the recovery has to carry the files over by
    // content, whether or not they would parse.
    WriteFile("setup/machine.xml", "serial 1234");
    WriteFile("setup/commPreferences.xml", "broken");
    EXPECT_TRUE(VelquoStartup::RecoverSetup());
    EXPECT_EQ(ReadFile("setup/machine.xml"), "serial 1234");
    EXPECT_FALSE(fs::exists("setup/commPreferences.xml"));
    EXPECT_EQ(ReadFile("setup_Error/commPreferences.xml"), "broken");
    EXPECT_FALSE(fs::exists("setup/machine.xml.tmp"));
}

// A second recovery meets the error folder of the first: the live machine file must
// not be replaced by that older copy, and the older folder is kept.
TEST_F(RecoveryTest, ASecondRecoveryKeepsTheNewestMachineFileAndTheOlderErrorFolder)
{
    // Both "setup_Error" and "setup_Error_1" are taken, so the existing "setup_Error" has to move
    // to the next free name, "setup_Error_2", before the current setup can take the plain name.
    WriteFile("setup_Error/machine.xml", "old serial");
    WriteFile("setup_Error_1/machine.xml", "older still");
    WriteFile("setup/machine.xml", "new serial");
    WriteFile("setup/userpreferences.xml", "x");
    EXPECT_TRUE(VelquoStartup::RecoverSetup());
    EXPECT_EQ(ReadFile("setup/machine.xml"), "new serial");
    EXPECT_EQ(ReadFile("setup_Error/userpreferences.xml"), "x");
    EXPECT_EQ(ReadFile("setup_Error_2/machine.xml"), "old serial");
    EXPECT_EQ(ReadFile("setup_Error_1/machine.xml"), "older still");
}

TEST_F(RecoveryTest, WithoutAMachineFileTheNewSetupStaysEmptyAndTheFailureIsReported)
{
    WriteFile("setup/other.xml", "x");
    // A false result does not mean that nothing happened: the old setup has left its place and an
    // empty folder stands there.
    EXPECT_FALSE(VelquoStartup::RecoverSetup());
    EXPECT_TRUE(fs::is_directory("setup"));
    EXPECT_TRUE(fs::is_empty("setup"));
}

// The counter in the command-line test mode of the real program.
struct CounterCase
{
    const char* name;
    // No value means that no counter file exists before the start, which is a different case from
    // a file with unusable text.
    std::optional<std::string> stored;
    // Compared with both the printed count and the whole counter file, so the file must hold the
    // digits alone, without a line end.
    std::string written;
    bool recovers;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const CounterCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartupCounterTest : public ::testing::TestWithParam<CounterCase>
{
};

TEST_P(StartupCounterTest, CountsAndRecoversInTheCommandLineMode)
{
    const CounterCase& c = GetParam();
    WorkingFolder folder;
    folder.Write("setup/machine.xml", WorkingFolder::MachineXml("true", "4711"));
    // Stands for any setup file other than the machine file: a recovery moves it to the error
    // folder and does not bring it back.
    folder.Write("setup/keep.txt", "marker");
    if (c.stored)
        folder.Write("logs/StartupLog.log", *c.stored);
    Velquo velquo(folder, {"--cmd"});
    ASSERT_TRUE(velquo.WaitFor("Test command line"));
    // A whole number lets the command-line mode end with status 0.
    velquo.Type("7\n");
    EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
    // The line end in the searched text keeps an expected 1 from matching a count such as 10.
    EXPECT_NE(velquo.Output().find("Startup Count with Error = " + c.written + "\n"), std::string::npos)
        << velquo.Output();
    // The cycle never ran: the counter stays as written.
    EXPECT_EQ(folder.Read("logs/StartupLog.log"), c.written);
    EXPECT_EQ(folder.Exists("setup_Error"), c.recovers);
    if (c.recovers)
    {
        EXPECT_EQ(folder.Read("setup_Error/keep.txt"), "marker");
    }
    EXPECT_EQ(folder.Exists("setup/keep.txt"), !c.recovers);
    // The machine file, and with it the serial number, survives a recovery.
    EXPECT_NE(folder.Read("setup/machine.xml").find(">4711</SerialNumber>"), std::string::npos);
}

// The recovery begins between a stored 2, written back as 3, and a stored 3, written back as 4. A
// missing file starts at 0, but one with letters counts as one failed start and gives 1.
INSTANTIATE_TEST_SUITE_P(Table, StartupCounterTest,
                         ::testing::Values(CounterCase{"Fresh", std::nullopt, "0", false},
                                           CounterCase{"Two", std::string("2"), "3", false},
                                           CounterCase{"Three", std::string("3"), "4", true},
                                           CounterCase{"Letters", std::string("abc"), "1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineModeTest, AnythingButAWholeNumberIsRejectedWithAClearMessage)
{
    WorkingFolder folder;
    Velquo velquo(folder, {"--cmd", "ignored"});
    ASSERT_TRUE(velquo.WaitFor("Test command line"));
    velquo.Type("12abc\n");
    EXPECT_EQ(velquo.Finish(), 1) << velquo.Output();
}

// A stop signal at any moment of the start-up ends the program with its settings
// saved; one that comes while the machine reads them waits until they are read, so
// that no file gets the initial values of settings not read yet.
class StopSignalTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(StopSignalTest, EndsTheStartUpWithTheSettingsSaved)
{
    WorkingFolder folder;
    folder.Write("setup/machine.xml", WorkingFolder::MachineXml("true", "4711"));
    // 1234 differs from the default exposure of 1000, so a save made before this file was read
    // would show in the final check.
    folder.Write("setup/camera.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root><ExposureuSec valid=\"yes\" "
                                     "empty=\"no\">1234</ExposureuSec></root>\n");
    Velquo velquo(folder, {"--cmd"});
    // The parameter is a text from the program's output that marks how far the start-up has come
    // when the signal is sent.
    ASSERT_TRUE(velquo.WaitFor(GetParam())) << velquo.Output();
    velquo.Signal(SIGTERM);
    EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
    EXPECT_NE(velquo.Output().find("Stop signal: saving the settings"), std::string::npos) << velquo.Output();
    EXPECT_NE(folder.Read("setup/camera.xml").find(">1234</ExposureuSec>"), std::string::npos);
    EXPECT_NE(folder.Read("setup/machine.xml").find(">4711</SerialNumber>"), std::string::npos);
    // The machine was built: its first save wrote the files it registered.
    EXPECT_TRUE(folder.Exists("setup/light_settings.xml"));
}

INSTANTIATE_TEST_SUITE_P(Moments, StopSignalTest,
                         ::testing::Values("Hello World!", "Create Machine", "EventManager", "Test command line"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in test
                             // names, so "Hello World!" becomes "HelloWorld".
                             std::string name;
                             for (const char* c = info.param; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST(TranslationExportTest, WritesWellFormedTranslationFilesAndEnds)
{
    WorkingFolder folder;
    // This mode ends by itself, so Finish needs no typed line or signal before it.
    Velquo velquo(folder, {"--xliff"});
    EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
    const std::string out = velquo.Output();
    const auto updating = out.find("Updating XLiff files.");
    ASSERT_NE(updating, std::string::npos) << out;
    // This also holds if no cycle is created at all, because find then returns npos, the largest
    // value.
    EXPECT_LT(updating, out.find("Create Cycle "));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder.Path() / "lang"))
        if (entry.path().extension() == ".xliff" || entry.path().extension() == ".xlf")
            files.push_back(entry.path().string());
    // Without this check an empty folder would pass, as the loop below would have nothing to test.
    ASSERT_FALSE(files.empty());
    for (const auto& file : files)
    {
        // With --noout xmllint only parses the file, and its exit status is 0 when the XML is well
        // formed.
        vqxtest::ChildProcess lint({"xmllint", "--noout", file});
        EXPECT_EQ(lint.Wait(), 0) << file;
    }
}
} // namespace
