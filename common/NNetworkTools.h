#pragma once

#include <string>

// The machine's own addresses as the system's host-name tool reports them.
class NNetworkTools
{
public:
    // The first IPv4 address that "hostname -I" prints; "127.0.0.1" when it prints
    // none or cannot be run.
    static std::string GetLocalIPV4Address();

    // The first word of the text that is a dotted IPv4 address; "127.0.0.1" when none is.
    static std::string FirstIPV4Address(const std::string& text);
};
