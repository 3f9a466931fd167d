#pragma once

#include <memory>
#include <string>

#include "NTcpClient.h"

// The connecting side of a DCS link.
class NDcsTcpClient : public NUtils::NTcpClient
{
public:
    NDcsTcpClient(std::string address, std::string port);
    ~NDcsTcpClient() override;

    // The base's connection, with segments sent as soon as they are written.
    std::shared_ptr<NUtils::NTcpConnection> CreateNewConnection(int socket) override;
    // True while a connection holds an open socket.
    bool IsConnected() const;
};
