#pragma once

// Register-level checks of the chip drivers on the simulated bus.

#include "sim/SimulatedI2cBus.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vqxtest
{

using RegisterWrites = std::vector<std::pair<int, int>>;

// The register byte writes among the transfers, as (register, value) pairs.
inline RegisterWrites ByteWrites(const std::vector<vqxsim::SimulatedI2cBus::Transfer>& transfers)
{
    RegisterWrites writes;
    for (const auto& transfer : transfers)
        if (transfer.kind == "writeByte")
            writes.emplace_back(transfer.reg, transfer.bytes.at(0));
    return writes;
}

// The raw writes among the transfers.
inline std::vector<std::vector<uint8_t>> RawWrites(const std::vector<vqxsim::SimulatedI2cBus::Transfer>& transfers)
{
    std::vector<std::vector<uint8_t>> writes;
    for (const auto& transfer : transfers)
        if (transfer.kind == "write")
            writes.push_back(transfer.bytes);
    return writes;
}

} // namespace vqxtest
