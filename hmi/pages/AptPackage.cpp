/*
 * Turns the text output of apt list into records, cutting each line at its separators from left to
 * right. ParseList drops the lines for which ParseLine finds no version.
 */
#include "AptPackage.h"

std::vector<AptPackage> AptPackage::ParseList(const std::string& output)
{
    std::vector<AptPackage> packages;
    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        AptPackage package = ParseLine(output.substr(start, end - start));
        if (!package.version.empty())
            packages.push_back(package);
        start = end + 1;
    }
    return packages;
}

AptPackage AptPackage::ParseLine(const std::string& line)
{
    // For "foo/stable,now 1.2 amd64 [installed]" the status and ",now" go first, leaving
    // "foo/stable 1.2 amd64": name foo, suite stable, version 1.2, architecture amd64.
    AptPackage package;
    std::string rest = line;
    const size_t status = rest.find(" [");
    if (status != std::string::npos)
        rest = rest.substr(0, status);
    const size_t now = rest.find(",now");
    if (now != std::string::npos)
        rest.erase(now, 4);
    const size_t slash = rest.find('/');
    // A heading such as "Listing..." has no slash and returns with its version empty.
    if (slash == std::string::npos)
        return package;
    package.name = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
    const size_t blank = rest.find(' ');
    if (blank == std::string::npos)
        return package;
    package.suite = rest.substr(0, blank);
    rest = rest.substr(blank + 1);
    const size_t last = rest.rfind(' ');
    if (last == std::string::npos)
        return package;
    package.version = rest.substr(0, last);
    package.architecture = rest.substr(last + 1);
    return package;
}
