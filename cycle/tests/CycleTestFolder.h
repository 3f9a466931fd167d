/*
 * Moves the whole process into a new temporary folder for the length of a test and back out before
 * deleting it. The current folder belongs to the process, so relative paths in the tested code,
 * WriteFile and ReadFile all resolve there.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

// A fresh working folder per test: the cycle writes "logs/", "backups/", "temp/"
// and the setup below the working folder.
class CycleTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-cycle-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        std::filesystem::current_path(mFolder);
        std::filesystem::create_directories("logs");
        std::filesystem::create_directories("backups");
    }

    void TearDown() override
    {
        std::filesystem::current_path(mPrevious);
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    static void WriteFile(const std::string& path, const std::string& content)
    {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent);
        std::ofstream out(path, std::ios::binary);
        out << content;
    }

    static std::string ReadFile(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path mFolder;
    std::filesystem::path mPrevious;
};
