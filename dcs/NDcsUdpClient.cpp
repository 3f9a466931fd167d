/*
 * Only fixes the name and log category of the base client.
 */
#include "NDcsUdpClient.h"

NDcsUdpClient::NDcsUdpClient(std::string address, std::string port)
    : NUdpClient(std::move(address), std::move(port), "DCS_Udp_Client", NLog::LOG_COMM)
{
}
