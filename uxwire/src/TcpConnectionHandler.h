#pragma once

#include "AmqpAddress.h"
#include "AmqpEnvelope.h"

#include <amqp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace AMQP
{

class Channel;

// The transport under one AMQP connection: resolves and connects the TCP socket
// itself, hands it to rabbitmq-c for the handshake and for writing frames, and runs
// the reader thread that waits for the socket, decodes every frame the library has
// and hands each to its channel. Every callback of the connection therefore runs on
// the reader thread. rabbitmq-c is not safe for concurrent use: every call into it,
// from the reader or from a caller, runs under the one recursive connection lock.
class TcpConnectionHandler
{
public:
    using LostCallback = std::function<void(const std::string& reason)>;

    // Starts the reader thread, which idles until the connection is ready.
    explicit TcpConnectionHandler(const Address& address);
    virtual ~TcpConnectionHandler();

    TcpConnectionHandler(const TcpConnectionHandler&) = delete;
    TcpConnectionHandler& operator=(const TcpConnectionHandler&) = delete;

    // Opens the TCP connection; KestovaServiceException (connection failure) when the
    // name does not resolve or no address accepts.
    void Connect();
    // Runs the AMQP handshake with the address's login and virtual host on the
    // connected socket; KestovaServiceException (connection failure) when the broker
    // refuses or does not answer within the time-out.
    void Login(int timeoutMs);
    // Stops and joins the reader thread and closes the connection and socket; a
    // second call does nothing.
    void Disconnect();

    bool IsReady() const { return mReady; }
    // Handshake done and the connection not lost since.
    bool IsUsable() const { return mReady && !mLost; }
    bool IsLost() const { return mLost; }
    // Called once when the connection is lost after it was ready: the broker closed
    // it, the peer went away, or a send or receive failed. Runs on whichever thread
    // noticed it, with the connection lock held.
    void SetLostCallback(LostCallback callback);

    // One read pass: every frame that has arrived, up to a bound, goes to its channel,
    // then the work deferred by the channels runs outside the connection lock. True
    // when the pass stopped at its bound, with frames possibly left.
    bool ProcessIncomingData();
    static void ThreadRun(TcpConnectionHandler* handler);
    // Whether the calling thread is the reader of a connection, and whether that
    // connection is lost or stopping. A consumer runs on the reader, and the thread
    // that rebuilds a lost connection stops that reader while it holds the service's
    // locks: a reader must not wait for them then.
    static bool OnReaderThread();
    static bool ReaderConnectionGone();

    // For the channels of this connection.
    std::recursive_mutex& ConnectionLock() { return mConnectionLock; }
    uint16_t Attach(Channel* channel);
    void Detach(uint16_t channelId);
    void SendMethod(uint16_t channelId, amqp_method_number_t method, void* decoded);
    void Publish(uint16_t channelId, const std::string& exchange, const std::string& routingKey,
                 const Envelope& envelope);
    // Work to run after the current read pass without the connection lock, so that a
    // consumer may call the connector again.
    void Defer(std::function<void()> work);
    // Hands the connection's close to the socket without waiting for the answer.
    void CloseConnection();

private:
    void onReady();
    void onError(const std::string& message);
    void onClosed();
    void MarkLost(const std::string& reason);
    [[noreturn]] void SendFailed(int status);
    // Every send to the socket runs between these two. A send still blocked on a
    // full socket buffer past the deadline gives the connection up (WatchSends).
    void BeginSend();
    void EndSend();
    static void WatchSends(TcpConnectionHandler* handler);
    void Dispatch(const amqp_frame_t& frame);
    void RunDeferred(std::vector<std::function<void()>>& work);

    int mSocket = -1;
    std::unique_ptr<std::thread> mReaderThread;
    const Address& mAddress;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mReady{false};
    std::atomic<bool> mLost{false};
    amqp_connection_state_t mConnection = nullptr;
    std::recursive_mutex mConnectionLock;
    std::map<uint16_t, Channel*> mChannels;
    uint16_t mNextChannelId = 1;
    std::vector<std::function<void()>> mDeferred;
    LostCallback mOnLost;
    std::mutex mWakeMutex;
    std::condition_variable mWake;

    // The send in progress, if any: a broker that stops reading without closing would
    // hold it, and the connection lock with it, for ever. Sends nest (a callback that
    // sends while the reader sends), so they are counted; the number tells one send
    // from the next.
    std::mutex mSendMutex;
    std::condition_variable mSendChanged;
    int mSendDepth = 0;
    uint64_t mSendNumber = 0;
    std::chrono::steady_clock::time_point mSendStart;
    std::unique_ptr<std::thread> mSendWatcher;
};

} // namespace AMQP
