#pragma once

#include <string>

// The two LED lines of the network LED: link and activity, both active low.
class NetworkLedLines
{
public:
    virtual ~NetworkLedLines() = default;

    // Opens the lines as outputs at 0. Empty when that worked, else the text of
    // the step that failed.
    virtual std::string Open() = 0;
    virtual void SetLinkLine(int value) = 0;
    virtual void SetActivityLine(int value) = 0;
};
