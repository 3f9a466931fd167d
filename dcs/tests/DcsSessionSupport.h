#pragma once

// Settings of DCS sessions for tests against the scripted peers.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NDcsEnvironment.h"
#include "NDcsOptions.h"

namespace DcsSession
{
// The environment of a lab-host connection with short, load-proof time-outs.
inline NDcsEnvironment Environment(int connectionType, const std::string& address, int role = 0)
{
    NDcsEnvironment environment;
    environment.mRequestGapMs = 0;
    environment.mAckTimeoutMs = 15000;
    environment.mReceiveTimeoutMs = 15000;
    environment.mConnectionType = connectionType;
    environment.mRoleType = role;
    environment.mAddress = address;
    environment.mJobFolder = "savedJobs";
    environment.mTraceFormats = {{1, 400, 'E', 'B'}, {1, 800, 'E', 'B'}};
    environment.mDefLabels = {"JOB", "FMFR", "FRAM", "EYESIZ", "R", "A"};
    return environment;
}

// Ethernet options of the connection kind on the port, switched on.
inline void Ethernet(NDcsOptions& options, int connection, int port, int role = NDcsOptions::ROLE_DEVICE)
{
    options.PortEnabled.SetValue(true);
    options.DcsRoleType.GoToID(role, NListParam::CHANGE_SELECTED);
    options.Connection.GoToID(connection, NListParam::CHANGE_SELECTED);
    options.Port.SetValue(port);
}

// A TCP port no socket holds now.
inline int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}
// Writes the lines as a text file, making its folder first.
inline void WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    std::ofstream out(path);
    for (const std::string& line : lines)
        out << line << "\n";
}
} // namespace DcsSession
