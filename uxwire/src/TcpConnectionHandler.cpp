#include "TcpConnectionHandler.h"

#include "AmqpChannel.h"
#include "KestovaServiceException.h"

#include <amqp_tcp_socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace AMQP
{

using Kestova::Services::Connector::KestovaServiceException;

namespace
{

// The library's default frame size; the broker may lower it during the handshake.
constexpr int kFrameMax = 131072;
constexpr int kReaderPeriodMs = 100;
// The frames one read pass takes at most before the consumers run and other threads
// get the connection lock: a panel that floods its queue would otherwise keep the
// pass reading, every delivery waiting in memory and every send blocked, for as long
// as the flood lasts. Two full-size messages, or about eighty values.
constexpr int kFramesPerPass = 256;
// A send may wait for room in a full socket buffer, but a broker that has read
// nothing for this long is treated as gone.
constexpr auto kSendDeadline = std::chrono::seconds(3);

thread_local const TcpConnectionHandler* tReaderOf = nullptr;

amqp_bytes_t Bytes(const std::string& text)
{
    amqp_bytes_t bytes;
    bytes.len = text.size();
    bytes.bytes = const_cast<char*>(text.data());
    return bytes;
}

std::string Text(const amqp_bytes_t& bytes)
{
    return std::string(static_cast<const char*>(bytes.bytes), bytes.len);
}

std::string Describe(const amqp_rpc_reply_t& reply)
{
    switch (reply.reply_type)
    {
    case AMQP_RESPONSE_LIBRARY_EXCEPTION:
        return amqp_error_string2(reply.library_error);
    case AMQP_RESPONSE_SERVER_EXCEPTION:
        if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD)
        {
            const auto* close = static_cast<const amqp_connection_close_t*>(reply.reply.decoded);
            return std::to_string(close->reply_code) + " " + Text(close->reply_text);
        }
        return "broker closed the connection";
    default:
        return "no answer from the broker";
    }
}

} // namespace

TcpConnectionHandler::TcpConnectionHandler(const Address& address) : mAddress(address)
{
    mReaderThread = std::make_unique<std::thread>(&TcpConnectionHandler::ThreadRun, this);
    mSendWatcher = std::make_unique<std::thread>(&TcpConnectionHandler::WatchSends, this);
}

TcpConnectionHandler::~TcpConnectionHandler()
{
    Disconnect();
}

void TcpConnectionHandler::Connect()
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(mAddress.hostname().c_str(), std::to_string(mAddress.port()).c_str(), &hints, &found) != 0)
        throw KestovaServiceException(KestovaServiceException::CONNECTION_FAILED, "Unable to resolve the hostname");
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, freeaddrinfo);

    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next)
    {
        mSocket = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (mSocket < 0)
            throw KestovaServiceException(KestovaServiceException::CONNECTION_FAILED, "Unable to create a socket.");
        if (connect(mSocket, entry->ai_addr, entry->ai_addrlen) != 0)
        {
            close(mSocket);
            mSocket = -1;
            continue;
        }
        std::printf("Created tcp socket to %d for %p\n", mSocket, static_cast<void*>(entry));
        const int on = 1;
        if (setsockopt(mSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
            std::printf("setsockopt SO_REUSEADDR failed\n");
        // Method, header and body of a message leave in separate writes; waiting for
        // the broker's acknowledgement between them would cost tens of milliseconds.
        setsockopt(mSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        fcntl(mSocket, F_SETFL, fcntl(mSocket, F_GETFL) | O_NONBLOCK);
        break;
    }
    if (mSocket < 0)
        throw KestovaServiceException(KestovaServiceException::CONNECTION_FAILED, "Unable to connect to server!");
}

void TcpConnectionHandler::Login(int timeoutMs)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mConnectionLock);
        mConnection = amqp_new_connection();
        amqp_socket_t* socket = mConnection == nullptr ? nullptr : amqp_tcp_socket_new(mConnection);
        if (socket == nullptr)
            throw KestovaServiceException(KestovaServiceException::CONNECTION_FAILED, "AMQP connection not ready.");
        // From here on the library owns the descriptor and closes it with the connection.
        amqp_tcp_socket_set_sockfd(socket, mSocket);
        timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        amqp_set_handshake_timeout(mConnection, &timeout);
        // Heartbeat 0: the connection has no AMQP heartbeats; a lost peer shows as a
        // closed or failing socket instead.
        const amqp_rpc_reply_t reply =
            amqp_login(mConnection, mAddress.vhost().c_str(), 0, kFrameMax, 0, AMQP_SASL_METHOD_PLAIN,
                       mAddress.login().user().c_str(), mAddress.login().password().c_str());
        if (reply.reply_type != AMQP_RESPONSE_NORMAL)
        {
            onError(Describe(reply));
            throw KestovaServiceException(KestovaServiceException::CONNECTION_FAILED, "AMQP connection not ready.");
        }
    }
    onReady();
}

void TcpConnectionHandler::Disconnect()
{
    if (mStop.exchange(true))
        return;
    mWake.notify_all();
    {
        std::lock_guard<std::mutex> lock(mSendMutex);
        mSendChanged.notify_all();
    }
    for (auto* thread : {&mReaderThread, &mSendWatcher})
    {
        if (*thread)
        {
            (*thread)->join();
            thread->reset();
        }
    }
    std::lock_guard<std::recursive_mutex> lock(mConnectionLock);
    if (mConnection != nullptr)
    {
        amqp_destroy_connection(mConnection);
        mConnection = nullptr;
    }
    else if (mSocket >= 0)
    {
        close(mSocket);
    }
    mSocket = -1;
}

void TcpConnectionHandler::SetLostCallback(LostCallback callback)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionLock);
    mOnLost = std::move(callback);
}

void TcpConnectionHandler::onReady()
{
    std::printf("TcpConnectionHandler::onReady() \n");
    {
        std::lock_guard<std::mutex> lock(mWakeMutex);
        mReady = true;
    }
    mWake.notify_all();
}

void TcpConnectionHandler::onError(const std::string& message)
{
    std::printf("TcpConnectionHandler::onError\nOnErroMessage was %s\n", message.c_str());
}

void TcpConnectionHandler::onClosed()
{
    std::printf("TcpConnectionHandler::onClosed\n");
}

void TcpConnectionHandler::MarkLost(const std::string& reason)
{
    if (mLost.exchange(true))
        return;
    onClosed();
    std::printf("TcpConnectionHandler connection to %s lost: %s\n", mAddress.ToString().c_str(), reason.c_str());
    std::fflush(stdout);
    for (auto& entry : mChannels)
        entry.second->OnConnectionLost(reason);
    if (mOnLost)
        mOnLost(reason);
}

void TcpConnectionHandler::SendFailed(int status)
{
    const int error = errno;
    std::printf("NTcpConnection::Write Broken pipe\n");
    std::printf("Write Fail Error: %s (errno: %d)\n", amqp_error_string2(status), error);
    MarkLost(amqp_error_string2(status));
    throw KestovaServiceException(KestovaServiceException::OPERATION_FAILED, "Unable to send data");
}

void TcpConnectionHandler::BeginSend()
{
    std::lock_guard<std::mutex> lock(mSendMutex);
    if (mSendDepth++ == 0)
    {
        ++mSendNumber;
        mSendStart = std::chrono::steady_clock::now();
        mSendChanged.notify_all();
    }
}

void TcpConnectionHandler::EndSend()
{
    std::lock_guard<std::mutex> lock(mSendMutex);
    --mSendDepth;
}

void TcpConnectionHandler::WatchSends(TcpConnectionHandler* handler)
{
    std::unique_lock<std::mutex> lock(handler->mSendMutex);
    while (!handler->mStop)
    {
        if (handler->mSendDepth == 0)
        {
            handler->mSendChanged.wait(lock);
            continue;
        }
        const uint64_t number = handler->mSendNumber;
        const auto deadline = handler->mSendStart + kSendDeadline;
        const auto sendOver = [handler, number] {
            return handler->mStop || handler->mSendDepth == 0 || handler->mSendNumber != number;
        };
        if (handler->mSendChanged.wait_until(lock, deadline, sendOver))
            continue;
        // The socket stays open (the library owns it) but every wait on it ends: the
        // blocked send fails and reports the connection lost, which rebuilds it.
        std::printf("TcpConnectionHandler send to %s blocked for more than %lld ms: the connection is given up\n",
                    handler->mAddress.ToString().c_str(),
                    static_cast<long long>(std::chrono::milliseconds(kSendDeadline).count()));
        std::fflush(stdout);
        shutdown(handler->mSocket, SHUT_RDWR);
        handler->mSendChanged.wait(lock, sendOver);
    }
}

uint16_t TcpConnectionHandler::Attach(Channel* channel)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionLock);
    const uint16_t id = mNextChannelId++;
    mChannels[id] = channel;
    return id;
}

void TcpConnectionHandler::Detach(uint16_t channelId)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionLock);
    mChannels.erase(channelId);
}

void TcpConnectionHandler::SendMethod(uint16_t channelId, amqp_method_number_t method, void* decoded)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionLock);
    if (mConnection == nullptr || !IsUsable())
        throw KestovaServiceException(KestovaServiceException::OPERATION_FAILED, "Unable to send data");
    BeginSend();
    const int status = amqp_send_method(mConnection, channelId, method, decoded);
    EndSend();
    if (status != AMQP_STATUS_OK)
        SendFailed(status);
}

void TcpConnectionHandler::Publish(uint16_t channelId, const std::string& exchange, const std::string& routingKey,
                                   const Envelope& envelope)
{
    amqp_basic_properties_t properties{};
    const std::pair<const std::string*, std::pair<amqp_flags_t, amqp_bytes_t*>> fields[] = {
        {&envelope.contentType, {AMQP_BASIC_CONTENT_TYPE_FLAG, &properties.content_type}},
        {&envelope.contentEncoding, {AMQP_BASIC_CONTENT_ENCODING_FLAG, &properties.content_encoding}},
        {&envelope.correlationId, {AMQP_BASIC_CORRELATION_ID_FLAG, &properties.correlation_id}},
        {&envelope.replyTo, {AMQP_BASIC_REPLY_TO_FLAG, &properties.reply_to}},
        {&envelope.appId, {AMQP_BASIC_APP_ID_FLAG, &properties.app_id}},
    };
    for (const auto& field : fields)
    {
        if (field.first->empty())
            continue;
        properties._flags |= field.second.first;
        *field.second.second = Bytes(*field.first);
    }
    std::lock_guard<std::recursive_mutex> lock(mConnectionLock);
    if (mConnection == nullptr || !IsUsable())
        throw KestovaServiceException(KestovaServiceException::OPERATION_FAILED, "Unable to send data");
    BeginSend();
    const int status = amqp_basic_publish(mConnection, channelId, Bytes(exchange), Bytes(routingKey), 0, 0, &properties,
                                          Bytes(envelope.body));
    EndSend();
    if (status != AMQP_STATUS_OK)
        SendFailed(status);
}

void TcpConnectionHandler::Defer(std::function<void()> work)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionLock);
    mDeferred.push_back(std::move(work));
}

void TcpConnectionHandler::CloseConnection()
{
    amqp_connection_close_t close{};
    close.reply_code = AMQP_REPLY_SUCCESS;
    close.reply_text = amqp_cstring_bytes("");
    SendMethod(0, AMQP_CONNECTION_CLOSE_METHOD, &close);
}

void TcpConnectionHandler::Dispatch(const amqp_frame_t& frame)
{
    if (frame.channel != 0)
    {
        const auto channel = mChannels.find(frame.channel);
        if (channel != mChannels.end())
            channel->second->OnFrame(frame);
        return;
    }
    // Heartbeats are off, so the only thing the broker says on channel 0 now is that
    // it closes the connection (shutdown, restart, a connection-level error).
    if (frame.frame_type == AMQP_FRAME_METHOD && frame.payload.method.id == AMQP_CONNECTION_CLOSE_METHOD)
    {
        const auto* close = static_cast<const amqp_connection_close_t*>(frame.payload.method.decoded);
        const std::string reason = std::to_string(close->reply_code) + " " + Text(close->reply_text);
        amqp_connection_close_ok_t ok{};
        BeginSend();
        amqp_send_method(mConnection, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
        EndSend();
        onError(reason);
        MarkLost("closed by the broker: " + reason);
    }
}

bool TcpConnectionHandler::ProcessIncomingData()
{
    std::vector<std::function<void()>> work;
    bool more = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mConnectionLock);
        if (mConnection == nullptr || !IsUsable())
            return false;
        for (int taken = 0;; ++taken)
        {
            if (taken == kFramesPerPass)
            {
                more = true;
                break;
            }
            amqp_frame_t frame;
            timeval immediately{0, 0};
            const int status = amqp_simple_wait_frame_noblock(mConnection, &frame, &immediately);
            if (status == AMQP_STATUS_TIMEOUT)
                break;
            if (status != AMQP_STATUS_OK)
            {
                // A receive of 0 bytes (peer closed) or a reset ends the connection now.
                MarkLost(amqp_error_string2(status));
                break;
            }
            try
            {
                Dispatch(frame);
            }
            catch (const std::exception& e)
            {
                std::printf("TcpConnectionHandler::ThreadRun caught an error: %s\n", e.what());
            }
            if (mLost)
                break;
            // The channels copy what they keep: the frame's memory goes back at once,
            // or a pass over a long stream of frames would hold all of them.
            amqp_maybe_release_buffers(mConnection);
        }
        work.swap(mDeferred);
    }
    RunDeferred(work);
    return more;
}

void TcpConnectionHandler::RunDeferred(std::vector<std::function<void()>>& work)
{
    for (auto& item : work)
    {
        try
        {
            item();
        }
        catch (const std::exception& e)
        {
            std::printf("TcpConnectionHandler::ThreadRun caught an error: %s\n", e.what());
        }
    }
    std::fflush(stdout);
}

bool TcpConnectionHandler::OnReaderThread()
{
    return tReaderOf != nullptr;
}

bool TcpConnectionHandler::ReaderConnectionGone()
{
    return tReaderOf != nullptr && (tReaderOf->mLost || tReaderOf->mStop);
}

void TcpConnectionHandler::ThreadRun(TcpConnectionHandler* handler)
{
    tReaderOf = handler;
    bool more = false;
    while (!handler->mStop)
    {
        {
            // Nothing to read before the handshake is done, and nothing after a loss.
            std::unique_lock<std::mutex> lock(handler->mWakeMutex);
            if (!handler->IsUsable())
            {
                more = false;
                handler->mWake.wait_for(lock, std::chrono::milliseconds(kReaderPeriodMs),
                                        [handler] { return handler->mStop || handler->IsUsable(); });
                continue;
            }
        }
        // A pass that ended before its bound drained everything the library had
        // buffered, so the socket alone tells when the next frame arrives; one that
        // stopped at its bound may have left frames there, and the next runs at once.
        pollfd socket{handler->mSocket, POLLIN, 0};
        if (!more && poll(&socket, 1, kReaderPeriodMs) <= 0)
            continue;
        more = false;
        try
        {
            more = handler->ProcessIncomingData();
        }
        catch (const std::exception& e)
        {
            std::printf("TcpConnectionHandler::ThreadRun caught an error: %s\n", e.what());
        }
    }
}

} // namespace AMQP
