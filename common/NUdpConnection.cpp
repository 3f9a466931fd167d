/*
 * Serves one UDP peer from a thread: a pass sends what it takes from the output stream, reads at
 * most one waiting datagram into the input stream, then sleeps until there is work or the idle
 * period is over. Sending and receiving share one buffer, which works because they follow each
 * other on that thread. The stop flag or an exception from either step ends the loop; the closing
 * hook then runs and the socket is closed.
 */
#include "NUdpConnection.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "NSemaphoreLock.h"
#include "NStreamTransfer.h"
#include "NTcpConnection.h"
#include "NWClassID.h"
#include "NWUtilsException.h"

namespace NUtils
{
NUdpConnection_Language::NUdpConnection_Language() : NWLanguageDefinition("NUtils", "NUdpConnection") {}

void NUdpConnection_Language::DefineText()
{
    NTcpConnection_Language::DefineSocketTexts(this);
}

NUdpConnection::NUdpConnection(int socket, sockaddr_in peer, std::shared_ptr<NInputStream> in,
                               std::shared_ptr<NOutputStream> out, std::string name, NLog::LOG_CATEGORY category)
    : NThreadNew("UDP/IP SERVER - CONNECTION"), NWLanguage(NWClassID("NUtils", "NUdpConnection")),
      mBufferSize(BUFFER_SIZE), mBuffer(new char[BUFFER_SIZE]), mSocket(socket), mPeer(peer),
      mBroadcastPeer(peer.sin_addr.s_addr == htonl(INADDR_BROADCAST)), mClosed(false), mLogSource(std::move(name)),
      mLogCategory(category), mInputStream(std::move(in)), mOutputStream(std::move(out))
{
    NUdpConnection_Language texts;
    texts.LoadText();
}

NUdpConnection::~NUdpConnection()
{
    // The thread must end before the members it uses go; the base would join too late.
    StopAndJoin();
    // A connection that never ran still owns its socket.
    CloseSocket();
}

void NUdpConnection::OnOpening() {}

// Runs on the connection's thread while the socket is still open. An override is no longer reached
// once the subclass's destructor has finished, so a subclass that needs it must join in its own
// destructor.
void NUdpConnection::OnClosing() {}

void NUdpConnection::Stop()
{
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Stop requested");
    // Does not wake a poll in progress, so the thread may take up to IDLE_PERIOD_MS to notice, and
    // it may still be running when this returns.
    mStopThread = true;
}

std::string NUdpConnection::ToText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

void NUdpConnection::Execute()
{
    // Fetched once and kept for all passes. Without an output stream it stays -1, and WaitForData
    // leaves it out.
    int outputWakeUp = -1;
    if (mOutputStream)
    {
        NSemaphoreLock lock(*mOutputStream);
        outputWakeUp = mOutputStream->GetWakeUpHandle();
    }
    while (!mStopThread)
    {
        try
        {
            SendStep();
            ReceiveStep();
        }
        catch (const std::exception& e)
        {
            std::printf("NUdpConnection Exceute error \n");
            NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Exception occurs in NUdpConnection: %s", e.what());
            break;
        }
        catch (...)
        {
            std::printf("NUdpConnection Exceute error \n");
            NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Unknown Exception occurs in NUdpConnection");
            break;
        }
        // Also reached after a pass that moved data. Reading one datagram per pass costs no delay,
        // since a further one already waiting makes poll return at once.
        WaitForData(outputWakeUp);
    }
    if (mStopThread)
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "NUdpConnection thread stop requested");
    // Already set when the connection is resumed again after an earlier run closed the socket:
    // neither the hook nor the closing is repeated.
    if (mClosed)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Closing already closed");
    }
    else
    {
        try
        {
            OnClosing();
        }
        catch (...)
        {
            // A failing hook must not keep the socket open.
        }
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Closing connection");
        CloseSocket();
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Connection closed");
    }
}

void NUdpConnection::WaitForData(int outputWakeUp) const
{
    pollfd watched[2] = {};
    nfds_t count = 0;
    // Nothing is read from a broadcast socket, so watching it would let one stray datagram end
    // every wait at once and keep the loop spinning. With nothing to watch at all, poll is a plain
    // sleep.
    if (!mBroadcastPeer)
    {
        watched[count].fd = mSocket;
        watched[count].events = POLLIN;
        ++count;
    }
    if (outputWakeUp >= 0)
    {
        watched[count].fd = outputWakeUp;
        watched[count].events = POLLIN;
        ++count;
    }
    // A failed or interrupted wait only shortens the pause; the next pass finds out.
    poll(watched, count, IDLE_PERIOD_MS);
}

void NUdpConnection::CloseSocket()
{
    // The exchange hands the descriptor to one caller, so a second call closes nothing; a number
    // closed twice could by then belong to another file. NUdpServer reads the -1 as the sign of an
    // ended connection.
    const int socket = mSocket.exchange(-1);
    if (socket >= 0)
        close(socket);
    mClosed = true;
}

void NUdpConnection::SendStep()
{
    if (!mOutputStream)
        return;
    const std::size_t count = TakeFromStream(*mOutputStream, mBuffer.get(), mBufferSize);
    std::size_t sent = 0;
    // UDP takes a datagram whole or fails, so one call normally covers the count. A count of 0
    // sends nothing.
    while (sent < count)
    {
        const ssize_t result = sendto(mSocket, mBuffer.get() + sent, count - sent, MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&mPeer), sizeof(mPeer));
        // Every failure is final: the exception ends the loop in Execute. On a socket connected by
        // the server, it may stem from an earlier datagram that the peer's host refused.
        if (result < 0)
        {
            NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Failed to write data. Broken pipe.");
            const NWUtilsException failure(this, "ETH_SOCKET_WRITE_FAILED");
            std::printf("UdpConnection Write error %s\n", failure.what());
            throw failure;
        }
        sent += static_cast<std::size_t>(result);
    }
}

void NUdpConnection::ReceiveStep()
{
    // No datagram arrives with the broadcast address as its sender, so the peer check below would
    // drop them all.
    if (mBroadcastPeer)
        return;
    sockaddr_in sender{};
    socklen_t length = sizeof(sender);
    // Must not wait, or a silent peer would hold up sending and stopping. The buffer is larger
    // than a UDP datagram can be, so none is cut short.
    const ssize_t count =
        recvfrom(mSocket, mBuffer.get(), mBufferSize, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &length);
    if (count < 0)
    {
        // Kept at once, as the logging and printing below may change errno.
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
            return;
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Failed to read data. WSAGetLastError()=%d",
                  static_cast<int>(count));
        std::printf("udpconnection::Read() recv Returned %d\n", static_cast<int>(count));
        std::printf("Error was %s %d\n", std::strerror(error), error);
        throw NWUtilsException(this, "ETH_SOCKET_READ_FAILED");
    }
    // Both sides are in network byte order and compare directly. The port counts too: the same
    // host sending from another port is not the peer.
    if (sender.sin_addr.s_addr != mPeer.sin_addr.s_addr || sender.sin_port != mPeer.sin_port)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_WARNING, "Dropped a datagram from %s: it is not the peer %s",
                  ToText(sender).c_str(), ToText(mPeer).c_str());
        return;
    }
    // An empty datagram is valid in UDP and does not mean the end of the connection, as a zero
    // count would with TCP.
    if (count == 0 || !mInputStream)
        return;
    try
    {
        // A false result costs the data but the connection goes on; an exception ends it.
        if (!PutIntoStream(*mInputStream, mBuffer.get(), static_cast<std::size_t>(count)))
            NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR,
                      "The peer %s sent more than the %zu bytes a message may hold: the datagrams are dropped",
                      ToText(mPeer).c_str(), mInputStream->GetLimit());
    }
    catch (const std::exception& e)
    {
        std::printf("UdpConnection Read error %s\n", e.what());
        throw;
    }
}
} // namespace NUtils
