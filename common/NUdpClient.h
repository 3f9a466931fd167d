#pragma once

#include <ifaddrs.h>
#include <netinet/in.h>

#include <memory>
#include <string>

#include "NLog.h"
#include "NSocketClient.h"
#include "NUdpConnection.h"

namespace NUtils
{
// Sending side of the UDP transport: Connect opens a broadcast socket and one
// connection that sends the output stream's bytes to 255.255.255.255 on the port.
class NUdpClient : public NSocketClient<NUdpConnection, NUdpConnection_Language>
{
public:
    NUdpClient(std::string address, std::string port, std::string name, NLog::LOG_CATEGORY category);
    ~NUdpClient() override;

    void Connect(std::string name, std::shared_ptr<NInputStream> in, std::shared_ptr<NOutputStream> out);
    // A connection on the socket towards the peer with the stored streams and name,
    // log category 3, not started.
    virtual std::shared_ptr<NUdpConnection> CreateNewConnection(int socket, sockaddr_in peer);
    void ClearConnectionList();

    // Writes the machine's IPv4 address as dotted text into the caller's buffer of
    // 16 bytes: the last wired interface's, else the last of the loopback and
    // wireless ones. Without an IPv4 interface the buffer is left as it is.
    static void GetLocalIPAddress(char* address);
    // The same choice among the given interfaces.
    static void GetLocalIPAddress(const ifaddrs* interfaces, char* address);
};
} // namespace NUtils
