#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

// A fresh folder per test that also serves as working folder, since the translator reads
// "lang/..." relative to it. The previous working folder is restored afterwards.
class TextsTempFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-texts-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        std::filesystem::current_path(mFolder);
    }

    void TearDown() override
    {
        std::filesystem::current_path(mPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::string Path(const std::string& name) const { return (mFolder / name).string(); }

    void WriteFile(const std::string& name, const std::string& content) const
    {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream out(Path(name), std::ios::binary);
        out << content;
        ASSERT_TRUE(out.good());
    }

    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Runs a Python script with the system interpreter (not whichever python3 is first on PATH).
    void RunPython(const std::string& script) const
    {
        WriteFile("script.py", script);
        const std::string command = "/usr/bin/python3 " + Path("script.py");
        ASSERT_EQ(std::system(command.c_str()), 0) << script;
    }

    std::filesystem::path mFolder;
    std::filesystem::path mPrevious;
};
