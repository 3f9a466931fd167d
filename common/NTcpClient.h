#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NInputStream.h"
#include "NLog.h"
#include "NLogSource.h"
#include "NOutputStream.h"
#include "NTcpConnection.h"
#include "NWLanguage.h"

namespace NUtils
{
// Active side of the TCP transport: each Connect makes one connection to the
// server, pumped by the connection's own thread. The client never closes a socket
// itself; its connections do.
class NTcpClient : public NWLanguage
{
public:
    NTcpClient(std::string address, std::string port, std::string name, NLog::LOG_CATEGORY category);
    ~NTcpClient() override;

    NTcpClient(const NTcpClient&) = delete;
    NTcpClient& operator=(const NTcpClient&) = delete;

    // Stores the name and the streams, connects and starts one connection;
    // throws NWUtilsException.
    void Connect(std::string name, std::shared_ptr<NInputStream> in, std::shared_ptr<NOutputStream> out);
    // A connection on the socket with the stored streams and name, log category 3, not started.
    virtual std::shared_ptr<NTcpConnection> CreateNewConnection(int socket);
    // Asks every connection to stop.
    void Close();

    // A copy of the connections in the order they were made.
    std::vector<std::shared_ptr<NTcpConnection>> GetConnections() const;

private:
    std::string mAddress;
    std::string mPort;
    mutable std::mutex mConnectionsLock;
    std::vector<std::shared_ptr<NTcpConnection>> mConnections;
    std::shared_ptr<NInputStream> mInputStream;
    std::shared_ptr<NOutputStream> mOutputStream;
    std::string mName;
    NLogSource mLogSource;
    NLog::LOG_CATEGORY mLogCategory;
};
} // namespace NUtils
