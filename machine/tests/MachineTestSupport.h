#pragma once

// What the machine tests share: a working folder of the program's own (the log
// writes "logs/" below it), the application's variant of the value tree, a fresh
// setup folder per test, the simulator and the parts of a test torn down in the
// order the machine needs, and a stand-in for the part update thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NLog.h"
#include "NPart.h"
#include "NSetupSystem.h"
#include "NSimulator.h"
#include "NWException.h"
#include "PartUpdateLoop.h"

#include "data/SyncVariant.h"

namespace vqxtest
{

class MachineTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-machine-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        std::filesystem::current_path(mFolder);
        std::filesystem::create_directory(mFolder / "logs");
        // The application builds its value tree as followers of the controller.
        SetSyncVariant(SyncVariant::Application);
        NLog::mMinLogLevel = NLog::LOG_DEBUG;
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

inline testing::Environment* const gMachineTestEnvironment =
    testing::AddGlobalTestEnvironment(new MachineTestEnvironment);

// Polls a condition that another thread makes true.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True once the "machine" log holds the text; the writer appends once a second.
inline bool MachineLogHas(const std::string& text)
{
    return WaitFor(
        [&text] { return ReadFile(NLog::GetLogFileName(NLog::LOG_MACHINE)).find(text) != std::string::npos; });
}

// The message ids of an exception and its first causes, outermost first.
inline std::vector<std::string> IdChain(const NUtils::NWException& exception)
{
    std::vector<std::string> ids;
    for (const NUtils::NWException* e = &exception; e != nullptr;
         e = e->GetCauses().empty() ? nullptr : &e->GetCauses()[0])
        ids.push_back(e->GetMessage().GetId().GetId());
    return ids;
}

// Each test gets a setup folder of its own. Its parts, their simulator and their
// helpers go in the order the machine needs: nothing may still update, publish or
// simulate into a part that is gone, and the setup store must let go of a part's
// settings before the part goes.
class PartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::current_path() / "case-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        NSetupSystem::mSetupSys.mRootFolder = mFolder.string() + "/";
    }

    void TearDown() override
    {
        StopHelpers();
        mSimulator.reset();
        NSetupSystem::ShutDown();
        NSetupSystem::mSetupSys.mStop = false;
        while (!mParts.empty())
            mParts.pop_back();
    }

    // Stops whatever a test adds that still reaches the parts; the simulator and
    // the store follow.
    virtual void StopHelpers() { mUpdateLoop.reset(); }

    template <class Part, class... Args>
    Part* Make(Args&&... args)
    {
        auto part = std::make_unique<Part>(std::forward<Args>(args)...);
        Part* raw = part.get();
        mParts.push_back(std::move(part));
        return raw;
    }

    void StartUpdates(std::vector<NPart*> parts) { mUpdateLoop = std::make_unique<PartUpdateLoop>(std::move(parts)); }

    void WriteSetupFile(const std::string& name, const std::string& content) const
    {
        std::ofstream out(mFolder / name, std::ios::binary | std::ios::trunc);
        out << content;
    }

    std::filesystem::path mFolder;
    std::unique_ptr<NSimulator> mSimulator = std::make_unique<NSimulator>();
    std::vector<std::unique_ptr<NPart>> mParts;
    std::unique_ptr<PartUpdateLoop> mUpdateLoop;
};

} // namespace vqxtest
