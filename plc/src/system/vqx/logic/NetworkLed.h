#pragma once

#include "stateMachine/LogicStateMachine.h"
#include "stateMachine/Timer.h"
#include "system/vqx/logic/NetworkLedLines.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Shows the wired network's link and traffic on two LED lines. The interface is
// looked up by name (boards call it "eth0" or "end0"); a missing interface turns
// the link LED off and is logged once each time it goes or comes back.
class NetworkLed : public LogicStateMachine
{
public:
    static inline const std::string DEFAULT_NET_CLASS_ROOT = "/sys/class/net";

    explicit NetworkLed(std::unique_ptr<NetworkLedLines> lines, std::string netClassRoot = DEFAULT_NET_CLASS_ROOT);

    void ExecuteLogicInit() override;
    void ExecuteLogicUpdate() override;

    // The interface the LEDs show; empty while none is found.
    std::string GetInterfaceName() const;

private:
    // The first line of the interface's file (relative to its folder); empty
    // when it cannot be read.
    std::string ReadNetworkVar(const std::string& name) const;
    std::optional<uint64_t> ReadCounter(const std::string& name) const;
    // The first wired interface by name order; empty when there is none.
    std::string FindInterface() const;
    void ReportInterface(bool present);

    std::unique_ptr<NetworkLedLines> mLines;
    bool mLinesOpen = false;
    std::string mNetClassRoot;
    std::string mInterface;
    bool mInterfacePresent = true;
    // Paces the search for a missing interface.
    Timer mLookupTimer;
    uint64_t mTxBytes = 0;
    uint64_t mRxBytes = 0;
};
