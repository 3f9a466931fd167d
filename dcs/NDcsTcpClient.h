#pragma once

#include <string>

#include "NTcpClient.h"

// The connecting side of a DCS link.
class NDcsTcpClient : public NUtils::NTcpClient
{
public:
    NDcsTcpClient(std::string address, std::string port);
    ~NDcsTcpClient() override;

    // True while a connection holds an open socket.
    bool IsConnected() const;
};
