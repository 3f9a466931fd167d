#pragma once

#include "system/vqx/logic/NetworkLedLines.h"

#include <atomic>
#include <string>

namespace vqxsim
{

// LED lines that keep what they are set to; -1 until first set. Open fails with
// the given text, or works when it is empty.
class SimulatedNetworkLedLines : public NetworkLedLines
{
public:
    explicit SimulatedNetworkLedLines(std::string openError = std::string()) : mOpenError(std::move(openError)) {}

    std::string Open() override { return mOpenError; }
    void SetLinkLine(int value) override { mLink = value; }
    void SetActivityLine(int value) override { mActivity = value; }

    int GetLink() const { return mLink; }
    int GetActivity() const { return mActivity; }

private:
    std::string mOpenError;
    std::atomic<int> mLink{-1};
    std::atomic<int> mActivity{-1};
};

} // namespace vqxsim
