#pragma once

// The program Velquo as the tests run it: in a working folder of its own made from
// the install template, with the machine in simulation, its output read line by line.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "PanelPeerProcess.h"

namespace velquotest
{
namespace fs = std::filesystem;

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(120))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A fresh working folder with the factory set and "SimulationMode" on.
class WorkingFolder
{
public:
    WorkingFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "vqx-velquo-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        mPath = pattern;
        fs::copy(fs::path(VQX_SOURCE_DIR) / "install", mPath, fs::copy_options::recursive);
        fs::create_directories(mPath / "logs");
        Write("setup/machine.xml", MachineXml("true"));
    }

    ~WorkingFolder()
    {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }

    static std::string MachineXml(const std::string& simulation, const std::string& serial = "0000")
    {
        return "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root><hardware><SimulationMode valid=\"yes\" empty=\"no\">" +
               simulation + "</SimulationMode><SerialNumber valid=\"yes\" empty=\"no\">" + serial +
               "</SerialNumber></hardware></root>\n";
    }

    void Write(const std::string& name, const std::string& content) const
    {
        fs::create_directories((mPath / name).parent_path());
        std::ofstream(mPath / name, std::ios::binary) << content;
    }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(mPath / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::string& name) const { return fs::exists(mPath / name); }
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

// Velquo started in the folder with the given arguments, through the launcher
// command when there is one (a change of user, say); its standard input is a
// pipe the test writes to. Its standard output is drained all the time (a program
// blocked on a full pipe would stop its threads) and kept for the test.
class Velquo
{
public:
#ifdef VQX_VELQUO
    // The program of the build, started through the launcher's command when one is
    // given (such as one that changes the user).
    Velquo(const WorkingFolder& folder, const std::vector<std::string>& args,
           const std::vector<std::string>& launcher = {})
        : Velquo(folder.Path(), VQX_VELQUO, args, launcher)
    {
    }
#endif

    // The program at the path, such as an installed one.
    Velquo(const fs::path& folder, const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& launcher = {})
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        mInput = fds[1];
        setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        std::vector<std::string> argv = launcher;
        argv.push_back(program);
        argv.insert(argv.end(), args.begin(), args.end());
        mProcess = std::make_unique<vqxtest::ChildProcess>(argv, true, fds[0]);
        fs::current_path(previous);
        close(fds[0]);
        mReader = std::thread([this] {
            for (;;)
            {
                auto line = mProcess->ReadLine(std::chrono::milliseconds(200));
                std::lock_guard<std::mutex> lock(mLock);
                if (line)
                {
                    mOutput += *line + "\n";
                    mChanged.notify_all();
                }
                else if (mOutputEnded || !ProcessRuns())
                {
                    // The rest of what a finished program wrote.
                    mOutput += mProcess->ReadAll();
                    mOutputEnded = true;
                    mChanged.notify_all();
                    return;
                }
            }
        });
    }

    ~Velquo()
    {
        Signal(SIGKILL);
        mReader.join();
        mProcess.reset();
        CloseInput();
    }

    pid_t Pid() const
    {
        return mProcess->Pid();
    }
    void Type(const std::string& text)
    {
        (void)!write(mInput, text.data(), text.size());
    }
    void CloseInput()
    {
        if (mInput >= 0)
            close(mInput);
        mInput = -1;
    }

    // Whether the program wrote the text (from the given offset of its output on)
    // within the time.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(120), size_t from = 0)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, limit, [&] {
            return mOutput.find(text, from) != std::string::npos || mOutputEnded;
        }) && mOutput.find(text, from) != std::string::npos;
    }

    // The exit code once the program has ended (-1 for a signal, -2 when it still runs).
    int Finish(std::chrono::milliseconds limit = std::chrono::seconds(120))
    {
        // The status is the reader thread's as well: read under the lock only.
        const auto end = std::chrono::steady_clock::now() + limit;
        std::unique_lock<std::mutex> lock(mLock);
        while (ProcessRuns() && std::chrono::steady_clock::now() < end)
        {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lock.lock();
        }
        if (!mStatus)
            return -2;
        mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mOutputEnded; });
        return WIFEXITED(*mStatus) ? WEXITSTATUS(*mStatus) : -1;
    }

    // The program's process id; -1 once it has been reaped.
    pid_t Pid()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return ProcessRuns() ? mProcess->Pid() : -1;
    }

    // Only while the program has not been reaped: its id may be another's later.
    void Signal(int signal)
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (ProcessRuns())
            mProcess->Kill(signal);
    }
    std::string Output()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mOutput;
    }
    size_t OutputSize()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mOutput.size();
    }

private:
    // Called with the lock held.
    bool ProcessRuns()
    {
        if (!mStatus)
            mStatus = mProcess->WaitFor(std::chrono::milliseconds(0));
        return !mStatus;
    }

    std::unique_ptr<vqxtest::ChildProcess> mProcess;
    int mInput = -1;
    std::mutex mLock;
    std::condition_variable mChanged;
    std::string mOutput;
    bool mOutputEnded = false;
    std::optional<int> mStatus;
    std::thread mReader;
};
// The panel's next value of a URI holding the marker whose text starts with the
// prefix; values of other URIs are skipped. Empty when none came in time.
inline vqxtest::PanelPeerProcess::Fields NextPanelValue(vqxtest::PanelPeerProcess& peer, const std::string& marker,
                                                        const std::string& prefix, double seconds = 120)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        auto fields = peer.Next("setValue", 5);
        if (!fields.empty() && fields["uri"].find(marker) != std::string::npos &&
            fields["valueString"].rfind(prefix, 0) == 0)
            return fields;
    }
    return {};
}

// The first start in a fresh folder restores the process data files from the
// factory set and says so: the operator confirms it, as on the machine.
inline bool ConfirmRestoredProcessFiles(vqxtest::PanelPeerProcess& peer)
{
    if (NextPanelValue(peer, "page_cyclemessage_text_Value", "Some process data files have been restored").empty())
        return false;
    peer.Send("amqp://page_cyclemessage_Response_Value", "OK");
    return true;
}

// The fields of the next published pages of the ids, by id (skipping the other
// pages); a page that did not come is missing.
inline std::map<std::string, vqxtest::PanelPeerProcess::Fields> Pages(vqxtest::PanelPeerProcess& peer,
                                                                      const std::set<std::string>& ids)
{
    std::map<std::string, vqxtest::PanelPeerProcess::Fields> pages;
    while (pages.size() < ids.size())
    {
        auto page = peer.Next("publishPage", 120);
        if (page.empty())
            break;
        if (ids.count(page["id"]) != 0)
            pages.emplace(page["id"], std::move(page));
    }
    return pages;
}

// The published home page's fields (skipping the other pages).
inline vqxtest::PanelPeerProcess::Fields HomePage(vqxtest::PanelPeerProcess& peer)
{
    return Pages(peer, {"home"})["home"];
}

// Whether the program got through its start-up: the cycle started, a fresh folder's
// question answered, and the start-up counted as completed.
inline bool WaitUntilReady(Velquo& velquo, const WorkingFolder& folder, vqxtest::PanelPeerProcess& peer,
                           bool freshFolder)
{
    return velquo.WaitFor("Start Cycle") && (!freshFolder || ConfirmRestoredProcessFiles(peer)) &&
           WaitUntil([&] { return !folder.Exists("logs/StartupLog.log"); });
}

// The operator logs in on the home page with the factory Tech code. The program
// applies each panel write on a thread of its own, so writes sent at once may take
// effect in any order: each one is sent once the one before has come back to the
// panel, as an operator's typing and pressing come one by one. Whether the panel
// showed the Tech level.
inline bool LogInAsTech(vqxtest::PanelPeerProcess& peer)
{
    const std::string users = "amqp://pagehome_usr_Management__";
    peer.Send(users + "UserSelection_Value", "1");
    if (NextPanelValue(peer, "pagehome_usr_Management__UserSelection_Value", "1").empty())
        return false;
    peer.Send(users + "Password_Value", "514066");
    if (NextPanelValue(peer, "pagehome_usr_Management__Password_Value", "514066").empty())
        return false;
    peer.Send(users + "Command_Value", "VERIFY");
    return !NextPanelValue(peer, "pagehome_usr_Management__UserLevel_Value", "1").empty();
}
} // namespace velquotest
