#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "NLog.h"

// Every test program works in a temporary folder of its own, because the log
// writes "logs/" below the working folder; each test then gets a fresh sub-folder
// for its setup files.
class SetupTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-params-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        std::filesystem::current_path(mFolder);
        std::filesystem::create_directory(mFolder / "logs");
    }

    void TearDown() override
    {
        std::filesystem::current_path("/");
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

private:
    std::filesystem::path mFolder;
};

class SetupTestFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::current_path() / "case-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
    }

    std::string Path(const std::string& name) const { return (mFolder / name).string(); }

    void WriteFile(const std::string& name, const std::string& content) const
    {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out << content;
        ASSERT_TRUE(out.good());
    }

    std::string ReadFile(const std::string& name) const { return ReadAbsolute(Path(name)); }

    static std::string ReadAbsolute(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    // Polls a condition that another thread makes true (the save threads, the log
    // writer, which writes once a second).
    static bool WaitFor(const std::function<bool()>& condition, int seconds = 20)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    static bool LogHas(const std::string& text)
    {
        return WaitFor(
            [&text] { return ReadAbsolute(NLog::GetLogFileName(NLog::LOG_SYS)).find(text) != std::string::npos; });
    }

    // Runs a command through the shell; its exit status.
    static int Run(const std::string& command) { return std::system(command.c_str()); }

    std::filesystem::path mFolder;
};

inline testing::Environment* const gSetupTestEnvironment = testing::AddGlobalTestEnvironment(new SetupTestEnvironment);
