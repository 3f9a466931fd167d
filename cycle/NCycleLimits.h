#pragma once

// The widest values a cycle command or message carries to the panel: its 32-bit
// integers and single-precision numbers.
namespace NCycleLimits
{
inline constexpr int kIntLimit = 2147483647;
inline constexpr double kDoubleLimit = 3.4028234663852886e38;
} // namespace NCycleLimits
