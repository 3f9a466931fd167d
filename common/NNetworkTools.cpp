#include "NNetworkTools.h"

#include <arpa/inet.h>

#include <sstream>

#include "NProgram.h"

namespace
{
const char* const LOOPBACK = "127.0.0.1";
// The tool prints a few addresses; anything past this is not an answer to keep.
const std::size_t MAX_OUTPUT = 4096;
} // namespace

std::string NNetworkTools::GetLocalIPV4Address()
{
    return FirstIPV4Address(NUtils::RunProgram({"/bin/hostname", "-I"}, MAX_OUTPUT));
}

std::string NNetworkTools::FirstIPV4Address(const std::string& text)
{
    std::istringstream words(text.substr(0, MAX_OUTPUT));
    std::string word;
    while (words >> word)
    {
        in_addr parsed{};
        if (inet_pton(AF_INET, word.c_str(), &parsed) == 1)
            return word;
    }
    return LOOPBACK;
}
