/*
 * Polls the byte counters of one wired interface and shows the result on two LED lines. Init must
 * open the lines first, since updates do nothing without them. Each update reads both counters,
 * searches for an interface again if either is unreadable, reports a change of presence, then sets
 * the link line from "operstate" and the activity line from the counter difference.
 */
#include "system/vqx/logic/NetworkLed.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <syslog.h>
#include <utility>
#include <vector>

namespace
{
constexpr long kLookupPeriodMs = 1000;

bool IsWiredName(const std::string& name)
{
    // A search limited to position 0 tests the prefix: "end0" passes, "wlan0" does not.
    return name.rfind("eth", 0) == 0 || name.rfind("en", 0) == 0;
}
} // namespace

NetworkLed::NetworkLed(std::unique_ptr<NetworkLedLines> lines, std::string netClassRoot)
    : LogicStateMachine("networkLed"), mLines(std::move(lines)), mNetClassRoot(std::move(netClassRoot))
{
}

void NetworkLed::ExecuteLogicInit()
{
    const std::string error = mLines->Open();
    mLinesOpen = error.empty();
    if (!mLinesOpen)
        GotoErrorState(error);
}

std::string NetworkLed::GetInterfaceName() const
{
    return mInterface;
}

std::string NetworkLed::FindInterface() const
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(mNetClassRoot.c_str()))
    {
        while (const dirent* entry = readdir(folder))
            if (IsWiredName(entry->d_name))
                names.push_back(entry->d_name);
        closedir(folder);
    }
    // Directory order is unspecified, so sorting makes the choice repeatable: "eth0" wins over
    // "eth1".
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

std::string NetworkLed::ReadNetworkVar(const std::string& name) const
{
    // If the file cannot be opened, getline leaves the text empty.
    std::ifstream file(mNetClassRoot + "/" + mInterface + "/" + name);
    std::string line;
    std::getline(file, line);
    return line;
}

std::optional<uint64_t> NetworkLed::ReadCounter(const std::string& name) const
{
    const std::string text = ReadNetworkVar(name);
    // Digits only, because strtoull would also accept leading blanks and a sign, turning "-1" into
    // a huge count.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // strtoull sets errno on overflow but never resets it, so an old ERANGE would reject a good
    // value.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return std::nullopt;
    return static_cast<uint64_t>(value);
}

void NetworkLed::ReportInterface(bool present)
{
    // The flag starts out true, so an interface found at once is not logged, while one missing
    // from the start is.
    if (present == mInterfacePresent)
        return;
    mInterfacePresent = present;
    if (present)
    {
        syslog(LOG_NOTICE, "Network interface %s found\n", mInterface.c_str());
        ClearErrors();
    }
    else
    {
        syslog(LOG_WARNING, "No wired network interface under %s\n", mNetClassRoot.c_str());
        ReportErrorMessage("No wired network interface");
    }
}

void NetworkLed::ExecuteLogicUpdate()
{
    if (!mLinesOpen)
        return;

    std::optional<uint64_t> tx, rx;
    if (!mInterface.empty())
    {
        tx = ReadCounter("statistics/tx_bytes");
        rx = ReadCounter("statistics/rx_bytes");
    }
    if ((!tx || !rx) && mLookupTimer.IsTimedOut())
    {
        // Gone, renamed or not yet seen: look again, at most once a second.
        mLookupTimer.ResetTimer(kLookupPeriodMs);
        mInterface = FindInterface();
        if (!mInterface.empty())
        {
            tx = ReadCounter("statistics/tx_bytes");
            rx = ReadCounter("statistics/rx_bytes");
        }
    }
    ReportInterface(tx && rx);
    if (!tx || !rx)
    {
        // Both lines are active low, so 1 turns the LEDs off.
        mLines->SetLinkLine(1);
        mLines->SetActivityLine(1);
        return;
    }

    mLines->SetLinkLine(ReadNetworkVar("operstate") == "up" ? 0 : 1);
    // Any difference counts as traffic, also a counter that restarted lower. With tx steady at 500
    // and rx going from 900 to 964, the LED lights until an update finds both unchanged.
    if (*tx != mTxBytes || *rx != mRxBytes)
    {
        mTxBytes = *tx;
        mRxBytes = *rx;
        mLines->SetActivityLine(0);
    }
    else
    {
        mLines->SetActivityLine(1);
    }
}
