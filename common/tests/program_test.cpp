/*
 * Runs small system tools through RunProgram and RunProgramWithStatus and compares the captured
 * output and exit status with what each tool is known to give.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include "NProgram.h"

TEST(RunProgramTest, ArgumentsReachTheProgramUninterpreted)
{
    EXPECT_EQ(NUtils::RunProgram({"/bin/echo", "a;b $(id) `x` > f"}), "a;b $(id) `x` > f\n");
    EXPECT_EQ(NUtils::RunProgram({"echo", "found on PATH"}), "found on PATH\n");
}

TEST(RunProgramTest, OutputIsCappedButTheProgramRunsToItsEnd)
{
    // The 100000 bytes exceed the 65536 a Linux pipe holds by default, so a reader that stopped at
    // 100 without closing could leave head blocked.
    EXPECT_EQ(NUtils::RunProgram({"/usr/bin/head", "-c", "100000", "/dev/zero"}, 100).size(), 100u);
}

TEST(RunProgramTest, AMissingProgramGivesNothing)
{
    EXPECT_EQ(NUtils::RunProgram({"/nonexistent/tool"}), "");
    EXPECT_EQ(NUtils::RunProgram({"no-such-tool-on-path"}), "");
    EXPECT_EQ(NUtils::RunProgram({}), "");
}

TEST(RunProgramTest, ExitStatusTellsHowTheProgramEnded)
{
    // A program killed by a signal reports kNotRun, the same as one that could not start, while an
    // ordinary failure keeps its own code, such as 100.
    const struct
    {
        std::vector<std::string> program;
        int status;
        std::string output;
    } cases[] = {
        {{"/bin/sh", "-c", "echo done; exit 0"}, 0, "done\n"},
        {{"/bin/sh", "-c", "echo E: failed; exit 100"}, 100, "E: failed\n"},
        {{"/bin/sh", "-c", "kill -9 $$"}, NUtils::ProgramResult::kNotRun, ""},
        {{"/nonexistent/tool"}, NUtils::ProgramResult::kNotRun, ""},
        {{"no-such-tool-on-path"}, NUtils::ProgramResult::kNotRun, ""},
    };
    for (const auto& c : cases)
    {
        const NUtils::ProgramResult result = NUtils::RunProgramWithStatus(c.program);
        EXPECT_EQ(result.exitStatus, c.status) << c.program.back();
        EXPECT_EQ(result.output, c.output) << c.program.back();
        EXPECT_EQ(result.Succeeded(), c.status == 0) << c.program.back();
    }
}

// The application blocks its stop signals in every thread; a tool it starts must
// still end on them.
TEST(RunProgramTest, TheProgramStartsWithNoSignalBlocked)
{
    sigset_t stops, before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    // A signal mask survives fork and exec, so a child would inherit this block unless it is
    // cleared before the program starts.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stops, &before), 0);
    // grep reads its own status here. With SIGINT (2) and SIGTERM (15) still blocked, the mask
    // would read 0000000000004002.
    const std::string status = NUtils::RunProgram({"/bin/grep", "SigBlk", "/proc/self/status"});
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(status, "SigBlk:\t0000000000000000\n");
}
