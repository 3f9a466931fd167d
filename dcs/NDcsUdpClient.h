#pragma once

#include <string>

#include "NUdpClient.h"

// The announcement side of a DCS link: broadcasts what is written into its output stream.
class NDcsUdpClient : public NUtils::NUdpClient
{
public:
    NDcsUdpClient(std::string address, std::string port);
};
