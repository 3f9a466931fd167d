#pragma once

#include "AmqpAddress.h"
#include "AmqpChannel.h"
#include "AmqpEnvelope.h"
#include "AmqpMessage.h"
#include "KestovaServiceException.h"
#include "KestovaServiceMessageConsumer.h"
#include "KestovaServiceMessageProducer.h"
#include "KestovaServiceResponseProcessor.h"
#include "TcpConnectionHandler.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kestova::Services::Connector
{

// One endpoint on the AMQP broker: one connection with a producer channel (declares
// the queues it publishes to, publishes) and a consumer channel (declares the queues
// it consumes, consumes, acknowledges). Queues are "kestova.services.<service>.<name>",
// auto-delete, on the default exchange. When the connection is lost after it was up,
// the service reconnects in the background with growing pauses, declares its queues
// again and resumes its consumers; sends meanwhile fail with the service's error.
class KestovaService
{
public:
    // The broker comes from the process's settings (AMQP::Address::FromSettings).
    explicit KestovaService(const std::string& serviceName);
    KestovaService(const std::string& serviceName, const AMQP::Address& address);
    virtual ~KestovaService();

    KestovaService(const KestovaService&) = delete;
    KestovaService& operator=(const KestovaService&) = delete;

    // Does nothing while connected; raises KestovaServiceException on failure and
    // then leaves nothing of the attempt behind.
    void Connect();
    void Disconnect();
    bool IsConnected();
    // Runs on the reconnect thread each time a lost connection is back, outside the
    // service's locks; set before the first Connect.
    void SetReconnectedCallback(std::function<void()> callback);

    // Publishes the producer's message to its queue and, with wait, waits for the
    // reply of a correlated request. Sends from several threads are serialised,
    // including the wait. While the connection is down, and while it is being rebuilt,
    // a send fails at once with "Not Connected to AMQP Server".
    void SendMessageToService(KestovaServiceMessageProducer& producer, bool wait);
    // The consumer must outlive the service. Before the first Connect this raises a
    // pointer to a new KestovaServiceException, which the catcher owns.
    void RegisterMessageConsumer(KestovaServiceMessageConsumer* consumer);
    // On the reader thread: one delivery to the consumer of its routing key.
    void OnMessageReceived(const AMQP::Message& message, uint64_t deliveryTag, bool redelivered);

    // Declares one queue (an empty name asks the broker for a name) and returns the
    // name the broker confirmed.
    std::string DeclareBasicQueue(AMQP::Channel* channel, const std::string& name);
    std::string DeclareQueueIfNeeded(AMQP::Channel* channel, const std::string& name);
    void TrackWithReponseProcessor(KestovaServiceMessageProducer* producer);
    // Publishes on the producer channel to the default exchange; a failed send raises.
    void PublishWithAck(AMQP::Envelope& envelope, const std::string& routingKey);

    // The AMQP connection lives in the handler, so both checks take the handler.
    void CheckHandlerIsReady(AMQP::TcpConnectionHandler* handler, int timeoutMs);
    void CheckConnectionIsReady(AMQP::TcpConnectionHandler* handler, int timeoutMs);
    void CheckChannelIsReady(AMQP::Channel* channel, int timeoutMs);

    // Producers whose queues are declared as soon as the producer channel is ready;
    // filled before Connect.
    std::vector<std::string> mProducerNames;

private:
    void OnProducerChannelReady(int64_t channelStartMs);
    void OnConnectionLost();
    // Declares the queue unless declared, maps it to the consumer, consumes it and
    // waits for the broker's confirmation.
    void ConsumeQueue(const std::string& queue, KestovaServiceMessageConsumer* consumer);
    void ResumeConsumers();
    void ReleaseConnection();
    void ReconnectLoop();
    AMQP::Envelope StandardEnvelope(const std::string& body) const;
    bool WaitUntil(int timeoutMs, const std::function<bool()>& condition);
    void Notify(const std::function<void()>& change = nullptr);

    std::mutex mMutex;
    // Guards the connection objects against a reconnect; taken after mMutex.
    std::recursive_mutex mConnectMutex;
    AMQP::Address mAddress;
    std::unique_ptr<AMQP::TcpConnectionHandler> mHandler;
    std::unique_ptr<AMQP::Channel> mProducerChannel;
    std::unique_ptr<AMQP::Channel> mConsumerChannel;
    std::vector<std::string> mDeclaredProducerQueues;
    std::vector<std::string> mDeclaredConsumerQueues;
    std::map<std::string, KestovaServiceMessageConsumer*> mConsumers;
    std::string mQueuePrefix;
    std::string mServiceName;
    std::string mServicePrefix;
    std::unique_ptr<KestovaServiceResponseProcessor> mResponseProcessor;
    std::atomic<bool> mProducerChannelReady{false};
    std::atomic<bool> mConsumerChannelReady{false};
    // Connected and not lost since; read by senders without the connect lock, which
    // a reconnect attempt holds for as long as it lasts.
    std::atomic<bool> mUp{false};
    std::function<void()> mOnReconnected;

    // Written on the reader thread and waited for by callers: the declared-queue
    // lists, the consumer map and the flags below.
    std::mutex mStateMutex;
    std::condition_variable mStateChanged;
    bool mLost = false;
    bool mStopping = false;
    std::thread mReconnectThread;
};

} // namespace Kestova::Services::Connector
