#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NInputStream.h"
#include "NLog.h"
#include "NLogSource.h"
#include "NOutputStream.h"
#include "NThreadNew.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NUtils
{
// Texts of the UDP transport: the same ids and texts as the TCP transport's.
class NUdpConnection_Language : public NWLanguageDefinition
{
public:
    NUdpConnection_Language();
    void DefineText() override;
};

// One peer of the UDP transport, served by its own thread: the output stream's
// bytes go to the peer as datagrams and, unless the peer is the broadcast address,
// datagrams from the peer go into the input stream. A datagram from any other
// sender is dropped and logged; it never turns the connection to that sender. A
// datagram that would take the input stream past its limit (NIoStream) is dropped
// with the bytes waiting unread, and logged.
//
// An idle pass sleeps in poll on the socket and on the output stream's wake-up
// handle, at most IDLE_PERIOD_MS, so that a datagram or bytes to send are
// handled at once.
//
// The connection owns its socket and closes it when its thread ends.
class NUdpConnection : public NThreadNew, public NWLanguage
{
public:
    static constexpr std::uint64_t BUFFER_SIZE = 4096000;
    static constexpr int IDLE_PERIOD_MS = 100;

    NUdpConnection(int socket, sockaddr_in peer, std::shared_ptr<NInputStream> in, std::shared_ptr<NOutputStream> out,
                   std::string name, NLog::LOG_CATEGORY category);
    ~NUdpConnection() override;

    void Execute() override;
    virtual void OnOpening();
    virtual void OnClosing();

    // Logs "Stop requested" and sets the stop flag; the thread ends within one pass.
    void Stop();

    // -1 once the connection has closed its socket.
    int GetSocket() const { return mSocket; }
    sockaddr_in GetPeer() const { return mPeer; }
    const std::shared_ptr<NInputStream>& GetInputStream() const { return mInputStream; }
    const std::shared_ptr<NOutputStream>& GetOutputStream() const { return mOutputStream; }

    static std::string ToText(const sockaddr_in& address);

private:
    void SendStep();
    void ReceiveStep();
    void CloseSocket();
    void WaitForData(int outputWakeUp) const;

    std::uint64_t mBufferSize;
    std::unique_ptr<char[]> mBuffer;
    std::atomic<int> mSocket;
    const sockaddr_in mPeer;
    const bool mBroadcastPeer;
    std::atomic<bool> mClosed;
    NLogSource mLogSource;
    NLog::LOG_CATEGORY mLogCategory;
    std::shared_ptr<NInputStream> mInputStream;
    std::shared_ptr<NOutputStream> mOutputStream;
};
} // namespace NUtils
