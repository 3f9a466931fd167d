#include "NDiskUtils.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

std::string NDiskUtils::FindRemovableDisk()
{
    const std::vector<std::string> disks = FindAllRemovableDisks();
    return disks.empty() ? std::string() : disks.front();
}

std::vector<std::string> NDiskUtils::FindAllRemovableDisks()
{
    return ParseMountPoints(RunLister());
}

std::vector<std::string> NDiskUtils::ParseMountPoints(const std::string& listing)
{
    std::vector<std::string> mountPoints;
    std::size_t start = 0;
    while (start <= listing.size())
    {
        std::size_t end = listing.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = listing.size();
        const std::string line = listing.substr(start, end - start);
        start = end + 1;

        const std::size_t media = line.find("/media");
        if (media == std::string::npos)
            continue;
        if (line.find("part") == std::string::npos && line.find("disk") == std::string::npos)
            continue;
        mountPoints.push_back(line.substr(media));
    }
    return mountPoints;
}

std::string NDiskUtils::RunLister()
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // Started directly rather than through a shell: the lines are filtered here.
    char name[] = "lsblk";
    char* arguments[] = {name, nullptr};
    pid_t child = -1;
    const int started = posix_spawnp(&child, name, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);

    std::string output;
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
            output.append(block, static_cast<std::size_t>(count));
        }
    }
    close(pipeEnds[0]);

    if (started == 0)
    {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    return output;
}
