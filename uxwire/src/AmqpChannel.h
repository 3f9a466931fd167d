#pragma once

#include "AmqpEnvelope.h"
#include "AmqpMessage.h"

#include <amqp.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

namespace AMQP
{

class TcpConnectionHandler;

// Queue flag: the broker deletes the queue when its last consumer goes. Without it a
// queue is neither durable nor exclusive.
constexpr int autodelete = 0x01;

// One AMQP channel on a connection. Requests go out at once; their answers come back
// through the callbacks given with the request, on the connection's reader thread.
// The callbacks are taken with the request so that an answer can never arrive before
// its callback is in place.
class Channel
{
public:
    using ReadyCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::string& message)>;
    using QueueCallback = std::function<void(const std::string& name, uint32_t messageCount, uint32_t consumerCount)>;
    using MessageCallback = std::function<void(const Message& message, uint64_t deliveryTag, bool redelivered)>;
    using TagCallback = std::function<void(const std::string& consumerTag)>;

    struct ConsumeCallbacks
    {
        MessageCallback onReceived;
        TagCallback onSuccess;
        TagCallback onCancelled;
        ErrorCallback onError;
        std::function<void()> onFinalize;
    };

    // Opens the channel; onReady runs when the broker confirms it, onError when the
    // broker closes it or the connection is lost. A delivery whose body is larger
    // than largestBody is acknowledged and dropped, with a line on standard output,
    // and its body is never kept: what comes from outside cannot make the channel
    // hold more than that.
    Channel(TcpConnectionHandler& handler, ReadyCallback onReady, ErrorCallback onError, uint64_t largestBody);
    ~Channel();

    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Open and not closed by either side.
    bool usable() const { return mOpen && !mClosed; }

    // The requests raise KestovaServiceException when they cannot be sent.
    void declareQueue(const std::string& name, int flags, QueueCallback onSuccess, ErrorCallback onError);
    // Flags 0: every delivery must be acknowledged; the consumer is not exclusive.
    void consume(const std::string& queue, int flags, ConsumeCallbacks callbacks);
    void ack(uint64_t deliveryTag);
    void publish(const std::string& exchange, const std::string& routingKey, const Envelope& envelope);
    // Hands the close to the socket without waiting for the broker's answer.
    void close();

    // From the reader thread, with the connection lock held.
    void OnFrame(const amqp_frame_t& frame);
    void OnConnectionLost(const std::string& reason);

private:
    struct Delivery
    {
        Message message;
        std::string consumerTag;
        uint64_t deliveryTag = 0;
        bool redelivered = false;
        uint64_t bodySize = 0;
        bool headerSeen = false;
        // Larger than the channel keeps: the body is counted, not kept.
        bool dropped = false;
        uint64_t bodyReceived = 0;
    };

    void OnMethod(const amqp_method_t& method);
    void OnHeader(const amqp_basic_properties_t& properties, uint64_t bodySize);
    void CompleteDelivery();
    // The channel is closed: every request still waiting and every consumer learns why.
    void Fail(const std::string& reason);
    void EnsureUsable() const;

    TcpConnectionHandler& mHandler;
    uint64_t mLargestBody;
    uint16_t mId;
    std::atomic<bool> mOpen{false};
    std::atomic<bool> mClosed{false};
    ReadyCallback mOnReady;
    ErrorCallback mOnError;
    std::deque<std::pair<QueueCallback, ErrorCallback>> mPendingDeclares;
    std::deque<ConsumeCallbacks> mPendingConsumes;
    std::map<std::string, ConsumeCallbacks> mConsumers;
    Delivery mDelivery;
    bool mInDelivery = false;
};

} // namespace AMQP
