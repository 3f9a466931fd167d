#pragma once

#include <netinet/in.h>

#include <memory>
#include <string>

#include "NUdpServer.h"

// The listener of the host role: each device that announces itself gets a
// connection with a stream pair of its own, so that the exchanges of several
// devices never mix; the base caps the devices served at once.
class NDcsUdpServer : public NUtils::NUdpServer
{
public:
    NDcsUdpServer(std::string address, std::string port, std::string name);
    ~NDcsUdpServer() override;

    std::shared_ptr<NUtils::NUdpConnection> CreateNewConnection(int socket, sockaddr_in peer) override;
};
