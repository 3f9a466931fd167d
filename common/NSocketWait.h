#pragma once

#include <chrono>
#include <thread>

namespace NUtils
{
// Waits until a connection that was asked to stop has closed its socket. Only for
// a started connection: its thread is the one that closes the socket.
template <class Connection>
void WaitForSocketClosed(const Connection& connection)
{
    while (connection.GetSocket() != -1)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
} // namespace NUtils
