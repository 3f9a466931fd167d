/*
 * Spawns a program with its standard output on a pipe, reads that pipe to its end, then waits for
 * the child and records how it ended. Reading comes before waiting because a child blocked on a
 * full pipe would not exit. Empty arguments, a failed pipe or a failed spawn all give empty output
 * and kNotRun.
 */
#include "NProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace NUtils
{
std::string RunProgram(const std::vector<std::string>& arguments, std::size_t maxOutput)
{
    return RunProgramWithStatus(arguments, maxOutput).output;
}

ProgramResult RunProgramWithStatus(const std::vector<std::string>& arguments, std::size_t maxOutput)
{
    ProgramResult result;
    if (arguments.empty())
        return result;

    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy dup2 makes as its
    // standard output lacks that flag and stays open.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // A program started here begins with no signal blocked, whatever this thread
    // blocks, so that a stop signal ends it as it would end it from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    // The pointers borrow the strings' own buffers, so arguments must stay unchanged until the
    // spawn returns.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const char* program = arguments.front().c_str();
    pid_t child = -1;
    const int started = arguments.front().find('/') != std::string::npos
                            ? posix_spawn(&child, program, &actions, &attributes, argv.data(), environ)
                            : posix_spawnp(&child, program, &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end open, the read loop would never see end of file.
    close(pipeEnds[1]);

    std::string& output = result.output;
    if (started == 0)
    {
        char block[4096];
        for (;;)
        {
            const ssize_t count = read(pipeEnds[0], block, sizeof(block));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            // With maxOutput 5000 and two full blocks, the first adds 4096 bytes and the second
            // 904; later blocks are read but dropped.
            if (output.size() < maxOutput)
                output.append(block, std::min(static_cast<std::size_t>(count), maxOutput - output.size()));
        }
    }
    close(pipeEnds[0]);

    if (started == 0)
    {
        int status = 0;
        pid_t waited;
        while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR)
        {
        }
        // A child ended by a signal fails WIFEXITED and keeps kNotRun.
        if (waited == child && WIFEXITED(status))
            result.exitStatus = WEXITSTATUS(status);
    }
    return result;
}
} // namespace NUtils
