#pragma once

// A folder's test files are built into one program, and CTest runs each test on
// its own in that program. An environment that a test file registers (a working
// folder of its own, a machine-wide lock) must then act only when a test of that
// file runs, not for the tests of every other file of the folder.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace vqxtest
{
// True when a test defined in the named source file is to run in this program.
inline bool RunsTestsOf(const std::string& file)
{
    const std::filesystem::path name = std::filesystem::path(file).filename();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s)
    {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
        {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            if (test.should_run() && std::filesystem::path(test.file()).filename() == name)
                return true;
        }
    }
    return false;
}

class FileEnvironment : public testing::Environment
{
public:
    FileEnvironment(std::string file, testing::Environment* environment)
        : mFile(std::move(file)), mEnvironment(environment)
    {
    }

    void SetUp() override
    {
        mActive = RunsTestsOf(mFile);
        if (mActive)
            mEnvironment->SetUp();
    }

    void TearDown() override
    {
        if (mActive)
            mEnvironment->TearDown();
    }

private:
    std::string mFile;
    std::unique_ptr<testing::Environment> mEnvironment;
    bool mActive = false;
};

// Registers the environment for the tests of the source file that calls it.
inline testing::Environment* AddFileEnvironment(testing::Environment* environment, const char* file = __builtin_FILE())
{
    return testing::AddGlobalTestEnvironment(new FileEnvironment(file, environment));
}
} // namespace vqxtest

#define VQX_FILE_ENVIRONMENT_NAME_(counter) vqxFileEnvironment##counter
#define VQX_FILE_ENVIRONMENT_NAME(counter) VQX_FILE_ENVIRONMENT_NAME_(counter)
// Registers an environment for the tests of the file it stands in; the name it
// makes is its own even where several test files are compiled as one.
#define VQX_FILE_ENVIRONMENT(environment)                                                                              \
    [[maybe_unused]] static ::testing::Environment* const VQX_FILE_ENVIRONMENT_NAME(__COUNTER__) =                     \
        ::vqxtest::AddFileEnvironment(environment)
