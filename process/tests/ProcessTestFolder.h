#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../params/tests/SetupTestFolder.h"
#include "NLog.h"
#include "NSetupSystem.h"
#include "NWException.h"

// Each test runs in a working folder of its own, made from a copy of the
// repository's install tree (the factory set) and a "logs" folder, because the
// process data reads and writes fixed paths below the working folder. The
// periodic setup store works on "./setup/" as in the machine.
class ProcessTestFolder : public SetupTestFolder
{
protected:
    void SetUp() override
    {
        SetupTestFolder::SetUp();
        mParent = std::filesystem::current_path();
        std::filesystem::copy(std::filesystem::path(VQX_SOURCE_DIR) / "install", mFolder,
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directory(mFolder / "logs");
        std::filesystem::current_path(mFolder);
        NSetupSystem::mSetupSys.mRootFolder = "./setup/";
    }

    void TearDown() override { std::filesystem::current_path(mParent); }

    // A checksummed setup file of the given root content, without a checksum
    // (the store accepts a file that carries none).
    void WriteSetupFile(const std::string& name, const std::string& rootContent) const
    {
        WriteFile(name, "<?xml version=\"1.0\"?>\n<root>" + rootContent + "</root>\n");
    }

    // The file names of a folder, sorted.
    std::vector<std::string> FilesIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path(folder)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Waits until the log writer has written a line containing the text to the
    // category's file of this working folder.
    static bool CategoryLogHas(NLog::LOG_CATEGORY category, const std::string& text)
    {
        return WaitFor([&] { return ReadAbsolute(NLog::GetLogFileName(category)).find(text) != std::string::npos; });
    }

    static bool ToolsLogHas(const std::string& text) { return CategoryLogHas(NLog::LOG_TOOLS, text); }

    // How often the text occurs in the category's file.
    static std::size_t CountInLog(NLog::LOG_CATEGORY category, const std::string& text)
    {
        const std::string log = ReadAbsolute(NLog::GetLogFileName(category));
        std::size_t count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++count;
        return count;
    }

    // The id of the program exception the action throws ("" when none), and its
    // English text in text.
    static std::string ThrownId(const std::function<void()>& action, std::string* text = nullptr)
    {
        try
        {
            action();
        }
        catch (const NUtils::NWException& error)
        {
            if (text != nullptr)
                *text = error.ToString();
            return error.GetMessage().GetId().GetId();
        }
        return "";
    }

    std::filesystem::path mParent;
};
