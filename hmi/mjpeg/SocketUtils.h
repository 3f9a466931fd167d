#pragma once

#include <atomic>
#include <string>

namespace tessvan
{
// Set when a listener fails; every publish of every streamer of the process then
// throws until some streamer starts again.
extern std::atomic<bool> gThrowOnPublish;
} // namespace tessvan

namespace tessvan::net
{
// When the condition holds: closes the socket (unless -1) and throws
// std::runtime_error with the message, " - Error Code: " and errno.
void panicIfUnexpected(bool condition, const std::string& message, const int& socket);
void setSocketNonblock(int socket);
// True when the connection's peer is on this machine.
bool isLoopbackPeer(int socket);
// The peer's address and port, as "192.0.2.7:51234"; "?" when it has none.
std::string peerText(int socket);
// Sends the whole text unless the socket refuses; never raises SIGPIPE.
void sendText(int socket, const std::string& text);
} // namespace tessvan::net
