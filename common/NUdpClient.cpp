#include "NUdpClient.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "NWException.h"

namespace NUtils
{
NUdpClient::NUdpClient(std::string address, std::string port, std::string name, NLog::LOG_CATEGORY category)
    : NSocketClient(std::move(address), std::move(port), std::move(name), category, "NUdpConnection")
{
}

NUdpClient::~NUdpClient()
{
    // Raising all the stop flags first lets the threads wind down side by side, so that the
    // release below does not wait for one full stop after another.
    for (const std::shared_ptr<NUdpConnection>& connection : GetConnections())
        connection->Stop();
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Closing socket");
    ClearConnectionList();
    std::printf("UpdClient::ClearConnectionList \n");
}

void NUdpClient::Connect(std::string name, std::shared_ptr<NInputStream> in, std::shared_ptr<NOutputStream> out)
{
    KeepStreams(std::move(name), std::move(in), std::move(out));

    // A socket that cannot broadcast is closed and the connection made with -1:
    // its first send fails and ends it.
    int broadcast = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int enable = 1;
    if (broadcast < 0 || setsockopt(broadcast, SOL_SOCKET, SO_BROADCAST, &enable, sizeof(enable)) < 0)
    {
        std::printf("setsockopt failed\n");
        if (broadcast >= 0)
            close(broadcast);
        broadcast = -1;
    }

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<unsigned short>(std::strtoul(mPort.c_str(), nullptr, 10)));
    if (inet_aton("255.255.255.255", &peer.sin_addr) == 0)
    {
        std::printf("inet_aton failed\n");
        if (broadcast >= 0)
            close(broadcast);
        broadcast = -1;
    }

    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, address, sizeof(address));
    // After a failure above, the -1 is logged as 4294967295.
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO,
              "Create a new udp connection thread for socket #%u at address %s", static_cast<unsigned>(broadcast),
              address);
    // A connection made here takes over the descriptor and closes it itself; after a null result
    // it still belongs to this method.
    std::shared_ptr<NUdpConnection> connection = CreateNewConnection(broadcast, peer);
    if (!connection)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "No connection was made for socket #%u",
                  static_cast<unsigned>(broadcast));
        if (broadcast >= 0)
            close(broadcast);
        return;
    }
    StartConnection(connection);
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "New udp connection thread started for socket #%u",
              static_cast<unsigned>(broadcast));
}

std::shared_ptr<NUdpConnection> NUdpClient::CreateNewConnection(int socket, sockaddr_in peer)
{
    return std::make_shared<NUdpConnection>(socket, peer, mInputStream, mOutputStream, mName, NLog::LOG_COMM);
}

void NUdpClient::ClearConnectionList()
{
    std::printf("UpdClient::ClearConnectionList \n");
    // Each last release joins that connection's thread outside the lock.
    TakeConnections();
}

void NUdpClient::GetLocalIPAddress(char* address)
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
    {
        std::perror("getifaddrs");
        throw NWException(std::string("unabe to get local ip"));
    }
    // The names and addresses read here point into the list, so it can be freed only afterwards.
    GetLocalIPAddress(interfaces, address);
    freeifaddrs(interfaces);
}

void NUdpClient::GetLocalIPAddress(const ifaddrs* interfaces, char* address)
{
    // Once a wired address is written, lo and wlan0 no longer overwrite it, but a later wired one
    // does. With lo, eth0, wlan0, eth1 in this order, the buffer holds lo's address, then eth0's,
    // and in the end eth1's.
    bool wiredTaken = false;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface without an address has a null ifa_addr, so that is tested before the family
        // is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || entry->ifa_name == nullptr)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof(text)) == nullptr)
            continue;
        const std::string name(entry->ifa_name);
        // Just these two exact names are told apart; any other name takes the branch below.
        if (name == "lo" || name == "wlan0")
        {
            std::printf(name == "lo" ? "Found local host\n" : "Found wireless \n");
            if (wiredTaken)
                continue;
        }
        else
        {
            std::printf("Found ethernet\n");
            wiredTaken = true;
        }
        // Copies all 16 bytes with the zero padding, so a short address leaves no tail of a longer
        // one written before.
        std::memcpy(address, text, sizeof(text));
    }
}
} // namespace NUtils
