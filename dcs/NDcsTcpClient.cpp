#include "NDcsTcpClient.h"

#include <cstdio>

NDcsTcpClient::NDcsTcpClient(std::string address, std::string port)
    : NTcpClient(std::move(address), std::move(port), "DCS_Tcp_Client", NLog::LOG_COMM)
{
}

NDcsTcpClient::~NDcsTcpClient()
{
    std::printf("~NDcsTcpClient() \n");
}

bool NDcsTcpClient::IsConnected() const
{
    for (const auto& connection : GetConnections())
    {
        if (connection && connection->GetSocket() != -1)
            return true;
    }
    return false;
}
