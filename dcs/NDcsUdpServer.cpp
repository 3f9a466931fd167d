/*
 * Builds a connection over a newly made pair of streams each time the base UDP server asks for
 * one.
 */
#include "NDcsUdpServer.h"

#include "NDcsIo.h"
#include "NInputStream.h"
#include "NOutputStream.h"

NDcsUdpServer::NDcsUdpServer(std::string address, std::string port, std::string name)
    : NUdpServer(std::move(address), std::move(port), std::move(name), NLog::LOG_COMM)
{
}

// The thread must end here: once this destructor is done, the virtual call no longer reaches this
// class's override.
NDcsUdpServer::~NDcsUdpServer()
{
    // The receiving thread calls CreateNewConnection.
    StopAndJoin();
}

std::shared_ptr<NUtils::NUdpConnection> NDcsUdpServer::CreateNewConnection(int socket, sockaddr_in peer)
{
    return std::make_shared<NUtils::NUdpConnection>(socket, peer, NDcsIo::NewInputStream(),
                                                    std::make_shared<NUtils::NOutputStream>(), "DcsUdpServer",
                                                    NLog::LOG_COMM);
}
