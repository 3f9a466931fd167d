#pragma once

#include <cstdint>
#include <string>

// A package version as four numbers, for the update page's "new versions only" filter.
// The rule is the application's own, not the package manager's: the first four
// dot-separated parts give their digits, a tag after "~" or "-" is ignored, so
// 1.7.0 ranks below 1.7.0~alpha.1.
struct AppPackageVersionInfo
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    int32_t revision = 0;

    AppPackageVersionInfo() = default;
    explicit AppPackageVersionInfo(std::string version);

    bool operator<(const AppPackageVersionInfo& other) const;
};
