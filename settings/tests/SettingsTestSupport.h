#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "../../common/tests/TextsTempFolder.h"
#include "NLog.h"
#include "NSetupSystem.h"

// Each test works in a working folder of its own, as the machine does: "setup/"
// holds the periodic store's files and "logs/" the category logs. The periodic
// store is one object for the whole program, so each test dismantles its
// registrations before the objects that own the parameters go.
class SettingsTest : public TextsTempFolder
{
protected:
    void SetUp() override
    {
        TextsTempFolder::SetUp();
        std::filesystem::create_directories(Path("setup"));
        std::filesystem::create_directories(Path("logs"));
        NSetupSystem::mSetupSys.mRootFolder = "setup/";
        NSetupSystem::mSetupSys.mStop = false;
    }

    void TearDown() override
    {
        StopStores();
        TextsTempFolder::TearDown();
    }

    // Saves what changed and forgets every registration (tests call it before
    // the owners of registered parameters are destroyed).
    static void StopStores()
    {
        NSetupSystem::ShutDown();
        NSetupSystem::mSetupSys.mStop = false;
    }

    // Sets a file's last write time to the given number of seconds ago.
    void SetAge(const std::string& name, long seconds) const
    {
        const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds);
        std::filesystem::last_write_time(Path(name), when);
    }

    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    // The standard output and exit status of a command run through the shell.
    static std::pair<std::string, int> Run(const std::string& command)
    {
        std::string output;
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        if (pipe == nullptr)
            return {"", -1};
        std::array<char, 4096> buffer{};
        std::size_t read = 0;
        while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.append(buffer.data(), read);
        return {output, pclose(pipe)};
    }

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

    // Waits until the log writer has put the text into the category's file.
    bool LogHas(NLog::LOG_CATEGORY category, const std::string& text) const
    {
        return WaitFor([&] { return ReadFile(NLog::GetLogFileName(category)).find(text) != std::string::npos; });
    }

    // Today's date as archive names and the daily limit write it.
    static std::string Today()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
               std::to_string(local.tm_mday);
    }
};
