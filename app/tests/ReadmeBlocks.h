#pragma once

// The README's commands and examples as the tests use them, so that what a newcomer
// copies from it is what the tests run.

#include <fstream>
#include <string>

namespace velquotest
{
// The indented code block of README.md that holds the text, without its indentation
// (blank lines inside a block kept, those after it dropped); empty when none does.
inline std::string ReadmeBlock(const std::string& holding)
{
    std::ifstream in(std::string(VQX_SOURCE_DIR) + "/README.md");
    std::string block;
    std::string line;
    bool more = true;
    while (more)
    {
        more = static_cast<bool>(std::getline(in, line));
        if (more && line.rfind("    ", 0) == 0)
        {
            block += line.substr(4) + "\n";
            continue;
        }
        if (more && line.empty() && !block.empty())
        {
            block += "\n";
            continue;
        }
        while (block.size() >= 2 && block.compare(block.size() - 2, 2, "\n\n") == 0)
            block.pop_back();
        if (block.find(holding) != std::string::npos)
            return block;
        block.clear();
    }
    return std::string();
}

// The README's example of a lab host on this computer over Ethernet, the blocker as
// its device, on the given port instead of 33512; empty when the README has none.
inline std::string ReadmeLabHostSettings(unsigned short port)
{
    std::string settings = ReadmeBlock("<Connection valid=\"yes\" empty=\"no\">5</Connection>");
    const std::string readmePort = ">33512</Port>";
    const std::size_t at = settings.find(readmePort);
    if (at == std::string::npos)
        return std::string();
    return settings.replace(at, readmePort.size(), ">" + std::to_string(port) + "</Port>");
}
} // namespace velquotest
