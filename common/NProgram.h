#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace NUtils
{
// Runs a program directly, never through a shell, so nothing in its arguments is
// interpreted. arguments[0] is the program: a path when it holds a slash, else it
// is looked up on PATH. Standard input is /dev/null. Returns what the program wrote
// to standard output, at most maxOutput bytes (the rest is read and dropped so the
// program can finish); empty when it cannot be started.
std::string RunProgram(const std::vector<std::string>& arguments,
                       std::size_t maxOutput = std::numeric_limits<std::size_t>::max());

// How a program run ended: its exit status (0 for success), or kNotRun when it
// could not be started or was ended by a signal; and its standard output.
struct ProgramResult
{
    static constexpr int kNotRun = -1;
    int exitStatus = kNotRun;
    std::string output;

    bool Succeeded() const { return exitStatus == 0; }
};

// RunProgram that also tells how the program ended, for callers whose success
// must not be read from the program's wording.
ProgramResult RunProgramWithStatus(const std::vector<std::string>& arguments,
                                   std::size_t maxOutput = std::numeric_limits<std::size_t>::max());
} // namespace NUtils
