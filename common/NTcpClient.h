#pragma once

#include <memory>
#include <string>

#include "NLog.h"
#include "NSocketClient.h"
#include "NTcpConnection.h"

namespace NUtils
{
// Active side of the TCP transport: each Connect makes one connection to the
// server, pumped by the connection's own thread. The client never closes a socket
// itself; its connections do.
class NTcpClient : public NSocketClient<NTcpConnection, NTcpConnection_Language>
{
public:
    NTcpClient(std::string address, std::string port, std::string name, NLog::LOG_CATEGORY category);
    ~NTcpClient() override;

    // Stores the name and the streams, connects and starts one connection;
    // throws NWUtilsException.
    void Connect(std::string name, std::shared_ptr<NInputStream> in, std::shared_ptr<NOutputStream> out);
    // A connection on the socket with the stored streams and name, log category 3, not started.
    virtual std::shared_ptr<NTcpConnection> CreateNewConnection(int socket);
    // Asks every connection to stop.
    void Close();
};
} // namespace NUtils
