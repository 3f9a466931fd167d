#include "NNetworkTools.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace
{
const char* const LOOPBACK = "127.0.0.1";
// The tool prints a few addresses; anything past this is not an answer to keep.
const std::size_t MAX_OUTPUT = 4096;

// The tool's standard output, run directly (no shell) with a fixed path and
// arguments; empty when it cannot be run.
std::string RunHostnameTool()
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    char program[] = "hostname";
    char option[] = "-I";
    char* arguments[] = {program, option, nullptr};
    char* environment[] = {nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, "/bin/hostname", &actions, nullptr, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);

    std::string output;
    if (spawned == 0)
    {
        char chunk[512];
        for (;;)
        {
            const ssize_t count = read(pipeEnds[0], chunk, sizeof(chunk));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            if (output.size() < MAX_OUTPUT)
                output.append(chunk, static_cast<std::size_t>(count));
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    close(pipeEnds[0]);
    return output;
}
} // namespace

std::string NNetworkTools::GetLocalIPV4Address()
{
    return FirstIPV4Address(RunHostnameTool());
}

std::string NNetworkTools::FirstIPV4Address(const std::string& text)
{
    std::istringstream words(text.substr(0, MAX_OUTPUT));
    std::string word;
    while (words >> word)
    {
        in_addr parsed{};
        if (inet_pton(AF_INET, word.c_str(), &parsed) == 1)
            return word;
    }
    return LOOPBACK;
}
