/*
 * Checks two ways of finding an IPv4 address of this machine: picking it out of the text printed
 * by /bin/hostname -I, and choosing one from a linked list of ifaddrs. Each way has a table test
 * on made-up input and a test on the running machine, whose address is not known beforehand, so
 * there the result is compared with a second reading or just parsed. The made-up lists come from a
 * helper class that owns the memory they point into.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "NNetworkTools.h"
#include "NUdpClient.h"

namespace
{
TEST(NetworkTools, FirstIPV4AddressOfTheHostnameToolOutput)
{
    struct Case
    {
        const char* output;
        const char* address;
    };
    const Case cases[] = {
        {"192.0.2.2 fd00::2 \n", "192.0.2.2"},
        {"", "127.0.0.1"},
        {"\n", "127.0.0.1"},
        {"fd00::2 10.0.0.5\n", "10.0.0.5"},
        {"\r\n10.2.3.4\r\n", "10.2.3.4"},
        {"10.1.1.1\t10.1.1.2", "10.1.1.1"},
        {"999.1.1.1 10.9.9.9", "10.9.9.9"},
        {"hostname: invalid option -- 'I'\n", "127.0.0.1"},
        {"10.0.0.1;reboot 10.0.0.2", "10.0.0.2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NNetworkTools::FirstIPV4Address(c.output), c.address) << c.output;
}

TEST(NetworkTools, LocalIPV4AddressIsTheToolsFirstIPV4Address)
{
    std::string output;
    // If the tool cannot be started, output stays empty and the loopback address is expected.
    if (FILE* tool = popen("/bin/hostname -I", "r"))
    {
        char chunk[256];
        std::size_t count;
        while ((count = fread(chunk, 1, sizeof(chunk), tool)) > 0)
            output.append(chunk, count);
        pclose(tool);
    }
    const std::string address = NNetworkTools::GetLocalIPV4Address();
    EXPECT_EQ(address, NNetworkTools::FirstIPV4Address(output));
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
}

// A list of interfaces as the system gives them, built from names and addresses
// (an empty address stands for an interface without an IPv4 address).
class InterfaceList
{
public:
    InterfaceList(const std::vector<std::pair<std::string, std::string>>& interfaces)
        : mNames(), mAddresses(interfaces.size()), mEntries(interfaces.size())
    {
        // ifa_name points into these strings: without the room reserved, growth would move them
        // and leave earlier entries dangling.
        mNames.reserve(interfaces.size());
        for (std::size_t i = 0; i < interfaces.size(); ++i)
        {
            mNames.push_back(interfaces[i].first);
            ifaddrs& entry = mEntries[i];
            entry.ifa_name = mNames.back().data();
            entry.ifa_next = i + 1 < interfaces.size() ? &mEntries[i + 1] : nullptr;
            // An empty address leaves ifa_addr null, as the vectors start zeroed.
            if (!interfaces[i].second.empty())
            {
                mAddresses[i].sin_family = AF_INET;
                inet_pton(AF_INET, interfaces[i].second.c_str(), &mAddresses[i].sin_addr);
                entry.ifa_addr = reinterpret_cast<sockaddr*>(&mAddresses[i]);
            }
        }
    }

    const ifaddrs* First() const { return mEntries.empty() ? nullptr : &mEntries.front(); }

private:
    std::vector<std::string> mNames;
    std::vector<sockaddr_in> mAddresses;
    std::vector<ifaddrs> mEntries;
};

TEST(NetworkTools, LocalIPAddressPrefersTheLastWiredInterface)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> interfaces;
        std::string address;
    };
    // eth1 beats eth0 as the later wired one. Without a wired address the last interface that has
    // one wins, even lo after wlan0.
    const std::vector<Case> cases = {
        {{{"lo", "127.0.0.1"}, {"eth0", "10.0.0.7"}, {"wlan0", "192.168.1.9"}}, "10.0.0.7"},
        {{{"lo", "127.0.0.1"}, {"eth0", "10.0.0.7"}, {"eth1", "10.0.1.8"}}, "10.0.1.8"},
        {{{"lo", "127.0.0.1"}, {"wlan0", "192.168.1.9"}}, "192.168.1.9"},
        {{{"wlan0", "192.168.1.9"}, {"lo", "127.0.0.1"}}, "127.0.0.1"},
        {{{"lo", "127.0.0.1"}, {"eth0", ""}}, "127.0.0.1"},
        {{{"eth0", ""}}, "unchanged"},
        {{}, "unchanged"},
    };
    for (const Case& c : cases)
    {
        const InterfaceList list(c.interfaces);
        char address[16];
        // Still there afterwards if no interface had an address to write.
        std::strcpy(address, "unchanged");
        NUtils::NUdpClient::GetLocalIPAddress(list.First(), address);
        EXPECT_EQ(std::string(address), c.address);
    }
}

TEST(NetworkTools, LocalIPAddressOfThisMachineIsDottedIPV4)
{
    char address[16] = {};
    NUtils::NUdpClient::GetLocalIPAddress(address);
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, address, &parsed), 1) << address;
}
} // namespace
