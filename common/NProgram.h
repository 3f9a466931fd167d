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
} // namespace NUtils
