#include "NDcsUdpServer.h"

#include "NInputStream.h"
#include "NOutputStream.h"

NDcsUdpServer::NDcsUdpServer(std::string address, std::string port, std::string name)
    : NUdpServer(std::move(address), std::move(port), std::move(name), NLog::LOG_COMM)
{
}

NDcsUdpServer::~NDcsUdpServer()
{
    // The receiving thread calls CreateNewConnection.
    StopAndJoin();
}

std::shared_ptr<NUtils::NUdpConnection> NDcsUdpServer::CreateNewConnection(int socket, sockaddr_in peer)
{
    return std::make_shared<NUtils::NUdpConnection>(socket, peer, std::make_shared<NUtils::NInputStream>(),
                                                    std::make_shared<NUtils::NOutputStream>(), "DcsUdpServer",
                                                    NLog::LOG_COMM);
}
