#include "AppPackageVersionInfo.h"

#include <limits>
#include <vector>

namespace
{
// The digits of one part up to its first "-" or "~"; other characters are skipped.
// A run too long for 32 bits stays at the largest value rather than wrapping round.
int32_t PartNumber(const std::string& part)
{
    int64_t value = 0;
    for (char c : part)
    {
        if (c == '-' || c == '~')
            break;
        if (c < '0' || c > '9')
            continue;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max())
            value = std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}
} // namespace

AppPackageVersionInfo::AppPackageVersionInfo(std::string version)
{
    std::vector<std::string> parts;
    size_t dot;
    while ((dot = version.find('.')) != std::string::npos)
    {
        parts.push_back(version.substr(0, dot));
        version = version.substr(dot + 1);
    }
    if (!version.empty())
        parts.push_back(version);
    int32_t* fields[] = {&major, &minor, &patch, &revision};
    for (size_t i = 0; i < 4 && i < parts.size(); ++i)
        *fields[i] = PartNumber(parts[i]);
}

bool AppPackageVersionInfo::operator<(const AppPackageVersionInfo& other) const
{
    if (major != other.major)
        return major < other.major;
    if (minor != other.minor)
        return minor < other.minor;
    if (patch != other.patch)
        return patch < other.patch;
    return revision < other.revision;
}
