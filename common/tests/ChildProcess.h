#pragma once

// A child process for tests and benchmarks: a program started directly, never
// through a shell, with its output read line by line. Free of the test framework,
// so that benchmarks can include it too.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vqxtest
{

using Clock = std::chrono::steady_clock;

// The command that starts a program. A cross build's tests run under an emulator
// (VQX_TEST_EMULATOR: its words, separated by blanks), and so must the programs of
// the board's architecture they start, which the kernel here does not run itself: a
// program named by its path whose ELF machine is this test program's own starts
// through the emulator.
inline std::vector<std::string> Emulated(const std::vector<std::string>& argv)
{
#ifdef VQX_TEST_EMULATOR
    const auto machine = [](const std::string& path) {
        // e_machine, a 16-bit field at offset 18 of an ELF header.
        unsigned char header[20] = {};
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool elf = fd >= 0 && read(fd, header, sizeof header) == sizeof header && header[0] == 0x7f &&
                         header[1] == 'E' && header[2] == 'L' && header[3] == 'F';
        if (fd >= 0)
            close(fd);
        return elf ? header[18] | header[19] << 8 : -1;
    };
    if (!argv.empty() && argv[0].find('/') != std::string::npos && machine(argv[0]) == machine("/proc/self/exe"))
    {
        std::vector<std::string> command;
        const std::string emulator = VQX_TEST_EMULATOR;
        for (size_t at = 0; at < emulator.size();)
        {
            const size_t end = std::min(emulator.find(' ', at), emulator.size());
            if (end > at)
                command.push_back(emulator.substr(at, end - at));
            at = end + 1;
        }
        command.insert(command.end(), argv.begin(), argv.end());
        return command;
    }
#endif
    return argv;
}

// A program started directly, never through a shell. Its standard input is the
// given descriptor, or ours with -1; with captureOutput its standard output goes
// to a pipe that ReadLine and ReadAll read. Killed and reaped by its destructor
// if it still runs.
class ChildProcess
{
public:
    explicit ChildProcess(const std::vector<std::string>& argv, bool captureOutput = false, int input = -1)
    {
        int pipeFds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        if (captureOutput)
        {
            if (pipe2(pipeFds, O_CLOEXEC) != 0)
                throw std::runtime_error("pipe failed");
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        }
        const std::vector<std::string> command = Emulated(argv);
        std::vector<char*> args;
        for (const auto& arg : command)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        const int rc = posix_spawnp(&mPid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (captureOutput)
        {
            close(pipeFds[1]);
            mOutput = pipeFds[0];
        }
        if (rc != 0)
            throw std::runtime_error("cannot start " + argv[0]);
    }

    ~ChildProcess()
    {
        if (mPid > 0)
        {
            kill(mPid, SIGKILL);
            Wait();
        }
        if (mOutput >= 0)
            close(mOutput);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Kill(int signal) { kill(mPid, signal); }
    // -1 once the child has been reaped.
    pid_t Pid() const { return mPid; }

    // The exit status as waitpid gives it.
    int Wait()
    {
        int status = 0;
        while (waitpid(mPid, &status, 0) < 0 && errno == EINTR)
        {
        }
        mPid = -1;
        return status;
    }

    // The exit status once the child has ended within the time, as waitpid gives
    // it; nothing when it still runs.
    std::optional<int> WaitFor(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;)
        {
            int status = 0;
            const pid_t pid = waitpid(mPid, &status, WNOHANG);
            if (pid == mPid)
            {
                mPid = -1;
                return status;
            }
            if (pid < 0 && errno != EINTR)
                return std::nullopt;
            if (Clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The read end of the captured output, for another child to take as its input.
    int Output() const { return mOutput; }

    // The next line of the child's output without its line end; nothing when the
    // time is up or the output has ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;)
        {
            const size_t end = mBuffer.find('\n');
            if (end != std::string::npos)
            {
                std::string line = mBuffer.substr(0, end);
                mBuffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd fd{mOutput, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(mOutput, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            mBuffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // Everything the child writes until it ends.
    std::string ReadAll()
    {
        std::string all = mBuffer;
        mBuffer.clear();
        char chunk[4096];
        ssize_t n;
        while ((n = read(mOutput, chunk, sizeof chunk)) > 0)
            all.append(chunk, static_cast<size_t>(n));
        return all;
    }

private:
    pid_t mPid = -1;
    int mOutput = -1;
    std::string mBuffer;
};

} // namespace vqxtest
