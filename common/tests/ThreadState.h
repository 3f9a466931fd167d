#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

// Whether the thread (its id from gettid) sleeps in the kernel, its state "S"
// in its stat line: a thread that waits for another does, one that merely runs
// does not. Lets a test go on once a thread is seen waiting, without guessing a
// time.
inline bool ThreadSleeps(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}
