#pragma once

#include <algorithm>
#include <string>

// Paths reach the file classes from settings and job files written on other
// systems, so a backslash counts as a folder separator.
inline std::string NToForwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}
