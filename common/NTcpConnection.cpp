/*
 * Moves bytes between one TCP socket and a pair of streams on a dedicated thread. Each pass of
 * Execute tries one send and one receive and sleeps in WaitForSocket only when neither moved
 * anything. The send buffer and its two counters carry unsent bytes from pass to pass and belong
 * to that thread alone, while the socket, the stop request and the closed flag are atomic because
 * other threads use them. Every way out of the loop leads to Close, whose final write to mSocket
 * releases a waiting destructor.
 */
#include "NTcpConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "NSemaphoreLock.h"
#include "NStreamTransfer.h"
#include "NWClassID.h"
#include "NWUtilsException.h"

namespace NUtils
{
NTcpConnection_Language::NTcpConnection_Language() : NWLanguageDefinition("NUtils", "NTcpConnection") {}

void NTcpConnection_Language::DefineText()
{
    DefineSocketTexts(this);
}

// The ids are the strings that the throw sites pass to NWUtilsException, such as
// ETH_SOCKET_WRITE_FAILED in SendStep, so an id has to change in both places.
void NTcpConnection_Language::DefineSocketTexts(NWLanguageDefinition* table)
{
    table->SetText("ETH_LIBRARY_STARTUP", "Failed to start WINSOCK API.");
    table->SetText("ETH_RESOLVER_FAILED", "Failed to resolve server name.");
    table->SetText("ETH_SOCKET_CREATE_FAILED", "Failed to create a socket.");
    table->SetText("ETH_SOCKET_OPEN_FAILED", "Failed to create a socket.");
    table->SetText("ETH_SOCKET_LISTEN_FAILED", "Failed to listen with this socket.");
    table->SetText("ETH_SOCKET_CONNECT_FAILED", "Failed to connect to server.");
    table->SetText("ETH_SOCKET_CLOSE_FAILED", "Failed to close active connection.");
    table->SetText("ETH_SOCKET_READ_FAILED", "Broken pipe. Failed to read on the socket.");
    table->SetText("ETH_SOCKET_WRITE_FAILED", "Broken pipe. Failed to write on the socket.");
}

// Takes over the socket: from here on this object closes it. If eventfd fails, mStopWakeUp is -1
// and the code does without it; a stop request is then noticed when the current wait ends, after
// at most mIdlePeriodMs.
NTcpConnection::NTcpConnection(int socket, std::shared_ptr<NInputStream> in, std::shared_ptr<NOutputStream> out,
                               std::string name, NLog::LOG_CATEGORY category)
    : NThread(this, 2, "TCP/IP SERVER - CONNECTION"), NWLanguage(NWClassID("NUtils", "NTcpConnection")),
      mSendTimeoutMs(SEND_TIMEOUT_MS), mIdlePeriodMs(IDLE_PERIOD_MS), mBufferSize(BUFFER_SIZE),
      mBuffer(new char[BUFFER_SIZE]), mPendingSize(0), mPendingSent(0), mLastSendProgressMs(0),
      mReceiveBuffer(new char[BUFFER_SIZE]), mSocket(socket), mStopRequest(false), mClosed(false),
      mStopWakeUp(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), mOutputWakeUp(-1), mEndWakeUp(-1),
      mLogSource(std::move(name)), mLogCategory(category), mInputStream(std::move(in)), mOutputStream(std::move(out))
{
    NTcpConnection_Language texts;
    texts.LoadText();
    // The socket buffers keep the system's sizes: at its minimum sizes a larger
    // output would stall far more often.
    SetNonBlocking(socket);
}

NTcpConnection::~NTcpConnection()
{
    std::printf("~NTcpConnection()\n");
    StopRequested();
    if (IsResumed())
    {
        // The loop polls every 10 ms for the -1 that Close writes last, and prints a line on every
        // tenth round, so about every 100 ms.
        for (int waited = 1; mSocket != -1; ++waited)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (waited % 10 == 0)
                std::printf("Waiting for cleanup to finish\n");
        }
    }
    else if (mSocket >= 0)
    {
        // The thread never ran, so nobody else will close the socket.
        close(mSocket);
        mSocket = -1;
    }
    // Closed only after the wait above, since the thread polls this handle until its loop ends.
    if (mStopWakeUp >= 0)
        close(mStopWakeUp);
}

// The current flags are read first because F_SETFL replaces the whole set; writing O_NONBLOCK
// alone would clear the others.
void NTcpConnection::SetNonBlocking(int socket)
{
    const int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0)
        std::perror("fcntl F_GETFL");
    if (fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        std::perror("fcntl F_SETFL");
}

void NTcpConnection::OnOpening() {}

void NTcpConnection::OnClosing() {}

void NTcpConnection::StopRequested()
{
    std::printf("NTcpConnection::StopRequested\n");
    // The flag is set before the handle is raised, so a pass woken by the handle already sees it.
    // The handle is never read back, so it stays readable and a wait that starts later returns at
    // once too.
    mStopRequest = true;
    if (mStopWakeUp >= 0)
        eventfd_write(mStopWakeUp, 1);
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Stop requested");
}

void NTcpConnection::Execute()
{
    if (!mOutputStream)
        std::printf("NTcpConnection no output stream!\n");
    if (!mInputStream)
        std::printf("NTcpConnection no input stream!\n");
    if (mOutputStream)
    {
        // The handle is fetched once, under the stream's lock, and the later waits use this copy.
        NSemaphoreLock lock(*mOutputStream);
        mOutputWakeUp = mOutputStream->GetWakeUpHandle();
    }
    try
    {
        for (;;)
        {
            // A stop is checked once per pass and does not flush: bytes still pending are dropped
            // by Close.
            if (mStopRequest)
            {
                NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "NTcpConnection thread stop requested");
                break;
            }
            // One send and one receive per pass keep a busy direction from holding up the other.
            const bool sent = SendStep();
            const Received received = ReceiveStep();
            if (received == Received::PEER_CLOSED)
            {
                NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Connection closed by the peer");
                break;
            }
            if (received == Received::TOO_MUCH)
            {
                // TOO_MUCH is returned only when there is an input stream, so the pointer is set
                // here.
                NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR,
                          "The peer sent more than the %zu bytes a message may hold: connection ended",
                          mInputStream->GetLimit());
                break;
            }
            // Any progress leads straight to another pass, because more may be ready already.
            if (!sent && received == Received::NOTHING)
                WaitForSocket();
        }
    }
    catch (const std::exception& e)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Exception occurs in NTcpConnection: %s", e.what());
        std::printf("NTcpConnection::Exeception %s\n", e.what());
        if (mStopRequest)
            NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "NTcpConnection thread stop requested");
    }
    catch (...)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Unknown Exception occurs in NTcpConnection");
        std::printf("NTcpConnection:: unknown exception \n");
        if (mStopRequest)
            NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "NTcpConnection thread stop requested");
    }
    // Reached after a normal end and after both handlers. If an exception skipped it, mSocket
    // would never become -1 and the destructor would wait forever.
    Close();
}

// Returns true only if the socket took bytes. For example, if 4096000 bytes are pending and send
// takes 1000000, mPendingSent becomes 1000000 and the next pass offers the other 3096000. New
// bytes are fetched only once the two counters are equal.
bool NTcpConnection::SendStep()
{
    if (mPendingSent == mPendingSize)
    {
        if (!mOutputStream)
            return false;
        mPendingSize = TakeFromStream(*mOutputStream, mBuffer.get(), mBufferSize);
        mPendingSent = 0;
        if (mPendingSize == 0)
            return false;
        // The clock starts with the new bytes; otherwise the idle time before them would count
        // against the peer.
        mLastSendProgressMs = NThread::GetTickMs();
    }

    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE could
    // end the whole process.
    const ssize_t sent = send(mSocket, mBuffer.get() + mPendingSent, mPendingSize - mPendingSent, MSG_NOSIGNAL);
    if (sent > 0)
    {
        mPendingSent += static_cast<std::size_t>(sent);
        mLastSendProgressMs = NThread::GetTickMs();
        return true;
    }
    const bool full = sent == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (full)
    {
        // The time-out runs from the last progress, not from the start of the data, so a slow peer
        // that keeps taking a little is not cut off.
        if (NThread::GetTickMs() - mLastSendProgressMs < static_cast<std::uint64_t>(mSendTimeoutMs))
            return false;
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Failed to write data. The peer took nothing for %d ms.",
                  mSendTimeoutMs);
    }
    else
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Failed to write data. Broken pipe.");
    }
    throw NWUtilsException(this, "ETH_SOCKET_WRITE_FAILED");
}

NTcpConnection::Received NTcpConnection::ReceiveStep()
{
    // MSG_DONTWAIT keeps this call from blocking even if SetNonBlocking failed, which is only
    // printed.
    const ssize_t count = recv(mSocket, mReceiveBuffer.get(), mBufferSize, MSG_DONTWAIT);
    if (count > 0)
    {
        // Without an input stream the bytes are read and dropped, and still count as DATA.
        if (mInputStream && !PutIntoStream(*mInputStream, mReceiveBuffer.get(), static_cast<std::size_t>(count)))
            return Received::TOO_MUCH;
        return Received::DATA;
    }
    if (count == 0)
        return Received::PEER_CLOSED;
    // Saved at once, since the logging and printing below may change errno.
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
        return Received::NOTHING;
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Failed to read data. WSAGetLastError()=%d",
              static_cast<int>(count));
    std::printf("NTcpConnection::Read() recv Returned %d\n", static_cast<int>(count));
    std::printf("Error was %s %d\n", std::strerror(error), error);
    throw NWUtilsException(this, "ETH_SOCKET_READ_FAILED");
}

void NTcpConnection::WaitForSocket() const
{
    pollfd watched[3] = {};
    nfds_t count = 0;
    watched[count].fd = mSocket;
    watched[count].events = POLLIN;
    int timeoutMs = mIdlePeriodMs;
    if (mPendingSent < mPendingSize)
    {
        watched[count].events |= POLLOUT;
        // The send time-out is checked once per pass: wake in time to see it run out.
        const std::uint64_t waited = NThread::GetTickMs() - mLastSendProgressMs;
        // With a time-out of 10000 ms and 9996 ms waited, left is 4 and the sleep is 5 ms instead
        // of the usual 10. The extra 1 puts the wake-up past the limit and keeps poll from getting
        // a time-out of 0.
        const std::uint64_t left = waited >= static_cast<std::uint64_t>(mSendTimeoutMs) ? 0 : mSendTimeoutMs - waited;
        timeoutMs = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(timeoutMs), left + 1));
    }
    ++count;
    // While bytes are pending the stream is not read, so its handle would only wake the pass in vain.
    if (mOutputWakeUp >= 0 && mPendingSent == mPendingSize)
    {
        watched[count].fd = mOutputWakeUp;
        watched[count].events = POLLIN;
        ++count;
    }
    // Entries are packed from the front, so a missing handle leaves no gap and count covers just
    // the filled ones.
    if (mStopWakeUp >= 0)
    {
        watched[count].fd = mStopWakeUp;
        watched[count].events = POLLIN;
        ++count;
    }
    // A failed or interrupted wait only shortens the pause; the next pass finds out.
    poll(watched, count, timeoutMs);
}

// The order matters: OnClosing still finds the socket open, mClosed is set before the owner is
// woken, and mSocket changes last. On a repeated call mClosed skips the shutdown and close, so a
// descriptor number the system has since reused is not hit.
void NTcpConnection::Close()
{
    const int socket = mSocket;
    std::printf("NTcpConnection::Execute() end so cleanup connection\n");
    std::printf("NTcpConnection::Close() for socket %d\n", socket);
    if (mClosed)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Closing already closed");
    }
    else
    {
        OnClosing();
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Closing connection");
        std::printf("NTcpConnection::Close() shutdown socket %d\n", socket);
        shutdown(socket, SHUT_RDWR);
        std::printf("NTcpConnection::Close() close socket %d\n", socket);
        close(socket);
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Connection closed");
        // Must precede the wake-up below: the server's sweep looks at this flag, and a sweep that
        // ran too early would leave the entry in its map.
        mClosed = true;
        std::printf("NTcpConnection::Close() finish closing %d\n", socket);
    }
    // The closed connection may be kept until its peer's next one replaces it.
    mBuffer.reset();
    mReceiveBuffer.reset();
    mPendingSize = 0;
    mPendingSent = 0;
    if (mEndWakeUp >= 0)
        eventfd_write(mEndWakeUp, 1);
    // The destructor waits for this; nothing of the object is touched afterwards.
    mSocket = -1;
}
} // namespace NUtils
