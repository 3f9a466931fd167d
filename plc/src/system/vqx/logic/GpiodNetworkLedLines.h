/*
 * Declares a NetworkLedLines implementation that keeps one GPIO chip handle and two line handles,
 * all null until set. Copying is deleted, so two objects cannot end up holding the same handles.
 */
#pragma once

#include "system/vqx/logic/NetworkLedLines.h"

// Forward declarations suffice for pointer members.
struct gpiod_chip;
struct gpiod_line;

// The LED lines on the board's GPIO chip: lines 24 (link) and 23 (activity).
class GpiodNetworkLedLines : public NetworkLedLines
{
public:
    GpiodNetworkLedLines() = default;
    ~GpiodNetworkLedLines() override;

    GpiodNetworkLedLines(const GpiodNetworkLedLines&) = delete;
    GpiodNetworkLedLines& operator=(const GpiodNetworkLedLines&) = delete;

    std::string Open() override;
    void SetLinkLine(int value) override;
    void SetActivityLine(int value) override;

private:
    void Close();

    gpiod_chip* mChip = nullptr;
    gpiod_line* mLineNetworkConnected = nullptr;
    gpiod_line* mLineNetworkActivity = nullptr;
};
