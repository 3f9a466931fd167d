#pragma once

#include <memory>
#include <string>

#include "NInputStream.h"
#include "NOutputStream.h"
#include "NTcpServer.h"

// The listening side of a DCS link. Its one pair of streams carries the exchange
// of one peer at a time: while a peer is connected, a peer from another address is
// refused and logged (the same address reconnecting replaces its old connection).
// With a host address set, only a peer from that address is accepted at all.
class NDcsTcpServer : public NUtils::NTcpServer
{
public:
    NDcsTcpServer(std::string address, std::string port, std::string hostAddress);
    ~NDcsTcpServer() override;

    std::shared_ptr<NUtils::NTcpConnection> CreateNewConnection(int socket) override;

    // Accepted peers whose socket is still open.
    std::size_t CountOpenConnections() const;

    const std::shared_ptr<NUtils::NInputStream>& GetInputStream() const { return mInputStream; }
    const std::shared_ptr<NUtils::NOutputStream>& GetOutputStream() const { return mOutputStream; }

private:
    std::string mHostAddress;
    NLogSource mLogSource;
    std::shared_ptr<NUtils::NInputStream> mInputStream;
    std::shared_ptr<NUtils::NOutputStream> mOutputStream;
};
