#include "AmqpChannel.h"

#include "KestovaServiceException.h"
#include "TcpConnectionHandler.h"

#include <cstdio>
#include <mutex>

namespace AMQP
{

using Kestova::Services::Connector::KestovaServiceException;

namespace
{

std::string Text(const amqp_bytes_t& bytes)
{
    return bytes.len == 0 ? std::string() : std::string(static_cast<const char*>(bytes.bytes), bytes.len);
}

amqp_bytes_t Bytes(const std::string& text)
{
    amqp_bytes_t bytes;
    bytes.len = text.size();
    bytes.bytes = const_cast<char*>(text.data());
    return bytes;
}

} // namespace

Channel::Channel(TcpConnectionHandler& handler, ReadyCallback onReady, ErrorCallback onError, uint64_t largestBody)
    : mHandler(handler), mLargestBody(largestBody), mOnReady(std::move(onReady)), mOnError(std::move(onError))
{
    std::lock_guard<std::recursive_mutex> lock(mHandler.ConnectionLock());
    mId = mHandler.Attach(this);
    amqp_channel_open_t open{};
    try
    {
        mHandler.SendMethod(mId, AMQP_CHANNEL_OPEN_METHOD, &open);
    }
    catch (...)
    {
        mHandler.Detach(mId);
        throw;
    }
}

Channel::~Channel()
{
    mHandler.Detach(mId);
}

void Channel::EnsureUsable() const
{
    if (!usable())
        throw KestovaServiceException(KestovaServiceException::OPERATION_FAILED, "AMQP channel is closed");
}

void Channel::declareQueue(const std::string& name, int flags, QueueCallback onSuccess, ErrorCallback onError)
{
    std::lock_guard<std::recursive_mutex> lock(mHandler.ConnectionLock());
    EnsureUsable();
    amqp_queue_declare_t declare{};
    declare.queue = Bytes(name);
    declare.auto_delete = (flags & autodelete) != 0;
    declare.arguments = amqp_empty_table;
    mHandler.SendMethod(mId, AMQP_QUEUE_DECLARE_METHOD, &declare);
    mPendingDeclares.emplace_back(std::move(onSuccess), std::move(onError));
}

void Channel::consume(const std::string& queue, int /*flags*/, ConsumeCallbacks callbacks)
{
    std::lock_guard<std::recursive_mutex> lock(mHandler.ConnectionLock());
    EnsureUsable();
    amqp_basic_consume_t consume{};
    consume.queue = Bytes(queue);
    consume.arguments = amqp_empty_table;
    mHandler.SendMethod(mId, AMQP_BASIC_CONSUME_METHOD, &consume);
    mPendingConsumes.push_back(std::move(callbacks));
}

void Channel::ack(uint64_t deliveryTag)
{
    std::lock_guard<std::recursive_mutex> lock(mHandler.ConnectionLock());
    EnsureUsable();
    amqp_basic_ack_t ack{};
    ack.delivery_tag = deliveryTag;
    mHandler.SendMethod(mId, AMQP_BASIC_ACK_METHOD, &ack);
}

void Channel::publish(const std::string& exchange, const std::string& routingKey, const Envelope& envelope)
{
    std::lock_guard<std::recursive_mutex> lock(mHandler.ConnectionLock());
    EnsureUsable();
    mHandler.Publish(mId, exchange, routingKey, envelope);
}

void Channel::close()
{
    std::lock_guard<std::recursive_mutex> lock(mHandler.ConnectionLock());
    if (mClosed.exchange(true))
        return;
    amqp_channel_close_t close{};
    close.reply_code = AMQP_REPLY_SUCCESS;
    close.reply_text = amqp_cstring_bytes("");
    mHandler.SendMethod(mId, AMQP_CHANNEL_CLOSE_METHOD, &close);
}

void Channel::OnFrame(const amqp_frame_t& frame)
{
    switch (frame.frame_type)
    {
    case AMQP_FRAME_METHOD:
        OnMethod(frame.payload.method);
        break;
    case AMQP_FRAME_HEADER:
        OnHeader(*static_cast<const amqp_basic_properties_t*>(frame.payload.properties.decoded),
                 frame.payload.properties.body_size);
        break;
    case AMQP_FRAME_BODY:
        if (mInDelivery && mDelivery.headerSeen)
        {
            mDelivery.bodyReceived += frame.payload.body_fragment.len;
            if (!mDelivery.dropped)
                mDelivery.message.body.append(static_cast<const char*>(frame.payload.body_fragment.bytes),
                                              frame.payload.body_fragment.len);
            if (mDelivery.bodyReceived >= mDelivery.bodySize)
                CompleteDelivery();
        }
        break;
    default:
        break;
    }
}

void Channel::OnMethod(const amqp_method_t& method)
{
    switch (method.id)
    {
    case AMQP_CHANNEL_OPEN_OK_METHOD:
        mOpen = true;
        if (mOnReady)
            mOnReady();
        break;
    case AMQP_QUEUE_DECLARE_OK_METHOD:
        if (!mPendingDeclares.empty())
        {
            const auto* ok = static_cast<const amqp_queue_declare_ok_t*>(method.decoded);
            auto pending = std::move(mPendingDeclares.front());
            mPendingDeclares.pop_front();
            if (pending.first)
                pending.first(Text(ok->queue), ok->message_count, ok->consumer_count);
        }
        break;
    case AMQP_BASIC_CONSUME_OK_METHOD:
        if (!mPendingConsumes.empty())
        {
            const std::string tag = Text(static_cast<const amqp_basic_consume_ok_t*>(method.decoded)->consumer_tag);
            ConsumeCallbacks& consumer = mConsumers[tag] = std::move(mPendingConsumes.front());
            mPendingConsumes.pop_front();
            if (consumer.onSuccess)
                consumer.onSuccess(tag);
        }
        break;
    case AMQP_BASIC_DELIVER_METHOD:
    {
        const auto* deliver = static_cast<const amqp_basic_deliver_t*>(method.decoded);
        mDelivery = Delivery();
        mDelivery.consumerTag = Text(deliver->consumer_tag);
        mDelivery.deliveryTag = deliver->delivery_tag;
        mDelivery.redelivered = deliver->redelivered != 0;
        mDelivery.message.exchange = Text(deliver->exchange);
        mDelivery.message.routingKey = Text(deliver->routing_key);
        mInDelivery = true;
        break;
    }
    case AMQP_BASIC_CANCEL_METHOD:
    {
        // The broker ends a consumer whose queue went away.
        const std::string tag = Text(static_cast<const amqp_basic_cancel_t*>(method.decoded)->consumer_tag);
        const auto consumer = mConsumers.find(tag);
        if (consumer != mConsumers.end())
        {
            ConsumeCallbacks callbacks = std::move(consumer->second);
            mConsumers.erase(consumer);
            if (callbacks.onCancelled)
                callbacks.onCancelled(tag);
            if (callbacks.onFinalize)
                callbacks.onFinalize();
        }
        break;
    }
    case AMQP_CHANNEL_CLOSE_METHOD:
    {
        const auto* close = static_cast<const amqp_channel_close_t*>(method.decoded);
        const std::string reason = std::to_string(close->reply_code) + " " + Text(close->reply_text);
        const bool closing = mClosed.exchange(true);
        if (!closing)
        {
            amqp_channel_close_ok_t ok{};
            mHandler.SendMethod(mId, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
        }
        Fail(reason);
        break;
    }
    default:
        break;
    }
}

void Channel::OnHeader(const amqp_basic_properties_t& properties, uint64_t bodySize)
{
    if (!mInDelivery)
        return;
    const std::pair<amqp_flags_t, std::pair<const amqp_bytes_t*, std::string*>> fields[] = {
        {AMQP_BASIC_CONTENT_TYPE_FLAG, {&properties.content_type, &mDelivery.message.contentType}},
        {AMQP_BASIC_CONTENT_ENCODING_FLAG, {&properties.content_encoding, &mDelivery.message.contentEncoding}},
        {AMQP_BASIC_CORRELATION_ID_FLAG, {&properties.correlation_id, &mDelivery.message.correlationId}},
        {AMQP_BASIC_REPLY_TO_FLAG, {&properties.reply_to, &mDelivery.message.replyTo}},
        {AMQP_BASIC_APP_ID_FLAG, {&properties.app_id, &mDelivery.message.appId}},
    };
    for (const auto& field : fields)
        if ((properties._flags & field.first) != 0)
            *field.second.second = Text(*field.second.first);
    mDelivery.bodySize = bodySize;
    mDelivery.headerSeen = true;
    mDelivery.dropped = bodySize > mLargestBody;
    if (mDelivery.dropped)
        std::printf("AMQP delivery on %s dropped: its body of %llu bytes is larger than the %llu bytes a message "
                    "may hold\n",
                    mDelivery.message.routingKey.c_str(), static_cast<unsigned long long>(bodySize),
                    static_cast<unsigned long long>(mLargestBody));
    else
        mDelivery.message.body.reserve(bodySize);
    if (bodySize == 0)
        CompleteDelivery();
}

void Channel::CompleteDelivery()
{
    mInDelivery = false;
    if (mDelivery.dropped)
    {
        // Acknowledged, or the broker would deliver it again after every reconnection.
        if (usable())
            ack(mDelivery.deliveryTag);
        mDelivery = Delivery();
        return;
    }
    const auto consumer = mConsumers.find(mDelivery.consumerTag);
    if (consumer == mConsumers.end() || !consumer->second.onReceived)
        return;
    // Consumers run after the read pass, outside the connection lock.
    mHandler.Defer([received = consumer->second.onReceived, delivery = std::move(mDelivery)] {
        received(delivery.message, delivery.deliveryTag, delivery.redelivered);
    });
    mDelivery = Delivery();
}

void Channel::OnConnectionLost(const std::string& reason)
{
    mClosed = true;
    Fail("connection lost: " + reason);
}

void Channel::Fail(const std::string& reason)
{
    auto declares = std::move(mPendingDeclares);
    auto pendingConsumes = std::move(mPendingConsumes);
    auto consumers = std::move(mConsumers);
    mPendingDeclares.clear();
    mPendingConsumes.clear();
    mConsumers.clear();
    mInDelivery = false;
    for (auto& declare : declares)
        if (declare.second)
            declare.second(reason);
    for (auto& consume : pendingConsumes)
        if (consume.onError)
            consume.onError(reason);
    for (auto& consumer : consumers)
    {
        if (consumer.second.onError)
            consumer.second.onError(reason);
        if (consumer.second.onFinalize)
            consumer.second.onFinalize();
    }
    if (mOnError)
        mOnError(reason);
}

} // namespace AMQP
