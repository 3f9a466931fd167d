#pragma once

#include <string>
#include <vector>

// One version line of the package manager's list of a package ("apt list -a <name>").
struct AptPackage
{
    std::string name;
    std::string suite;
    std::string version;
    std::string architecture;

    // The records of the whole standard output, in line order. Headings and lines with
    // too few words yield no record.
    static std::vector<AptPackage> ParseList(const std::string& output);
    // The record of one line; its version is empty when the line holds none.
    static AptPackage ParseLine(const std::string& line);
};
