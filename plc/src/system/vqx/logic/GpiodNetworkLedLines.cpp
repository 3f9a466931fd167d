/*
 * Drives the two network LEDs through libgpiod. Open finds a chip, requests both lines as outputs
 * and publishes the line pointers only when everything succeeded. Those pointers double as the
 * ready flag: while they are null, the setters do nothing.
 */
#include "system/vqx/logic/GpiodNetworkLedLines.h"

#include <gpiod.h>

namespace
{
// Tried in this order; the first chip that opens is used and the other is left alone.
const char* const kChipPaths[] = {"/dev/gpiochip0", "/dev/gpiochip15"};
constexpr unsigned kLinkLine = 24;
constexpr unsigned kActivityLine = 23;
const char* const kConsumer = "nvr-networkConnectedLed";
} // namespace

GpiodNetworkLedLines::~GpiodNetworkLedLines()
{
    Close();
}

void GpiodNetworkLedLines::Close()
{
    // Closing the chip releases the lines requested from it.
    if (mChip != nullptr)
        gpiod_chip_close(mChip);
    // Clearing the pointers lets Close run repeatedly and keeps the setters from using lines of a
    // closed chip.
    mChip = nullptr;
    mLineNetworkConnected = nullptr;
    mLineNetworkActivity = nullptr;
}

std::string GpiodNetworkLedLines::Open()
{
    // Drops whatever an earlier attempt left open, so Open can be called again after a failure.
    Close();
    for (const char* path : kChipPaths)
        if (mChip == nullptr)
            mChip = gpiod_chip_open(path);
    if (mChip == nullptr)
        return "Unable to open GPIO chip";

    // The lines stay unset until both are requested, so that a failed open
    // drives nothing.
    gpiod_line* link = gpiod_chip_get_line(mChip, kLinkLine);
    // The error returns from here on leave the chip open; the next Open or the destructor closes
    // it.
    if (link == nullptr)
        return "Unable to connect to GPIO line 24";
    gpiod_line* activity = gpiod_chip_get_line(mChip, kActivityLine);
    if (activity == nullptr)
        return "Unable to connect to GPIO line 23";
    if (gpiod_line_request_output(link, kConsumer, 0) < 0)
        return "Unable to connect to GPIO lineNetworkConnected as an output";
    if (gpiod_line_request_output(activity, kConsumer, 0) < 0)
        return "Unable to connect to GPIO lineNetworkActivity as an output";
    mLineNetworkConnected = link;
    mLineNetworkActivity = activity;
    // An empty string means success; any other result is the error text.
    return std::string();
}

void GpiodNetworkLedLines::SetLinkLine(int value)
{
    if (mLineNetworkConnected != nullptr)
        gpiod_line_set_value(mLineNetworkConnected, value);
}

void GpiodNetworkLedLines::SetActivityLine(int value)
{
    if (mLineNetworkActivity != nullptr)
        gpiod_line_set_value(mLineNetworkActivity, value);
}
