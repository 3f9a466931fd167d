#include <gtest/gtest.h>

#include "NProgram.h"

TEST(RunProgramTest, ArgumentsReachTheProgramUninterpreted)
{
    EXPECT_EQ(NUtils::RunProgram({"/bin/echo", "a;b $(id) `x` > f"}), "a;b $(id) `x` > f\n");
    EXPECT_EQ(NUtils::RunProgram({"echo", "found on PATH"}), "found on PATH\n");
}

TEST(RunProgramTest, OutputIsCappedButTheProgramRunsToItsEnd)
{
    EXPECT_EQ(NUtils::RunProgram({"/usr/bin/head", "-c", "100000", "/dev/zero"}, 100).size(), 100u);
}

TEST(RunProgramTest, AMissingProgramGivesNothing)
{
    EXPECT_EQ(NUtils::RunProgram({"/nonexistent/tool"}), "");
    EXPECT_EQ(NUtils::RunProgram({"no-such-tool-on-path"}), "");
    EXPECT_EQ(NUtils::RunProgram({}), "");
}
