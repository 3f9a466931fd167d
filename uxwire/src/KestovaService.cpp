#include "KestovaService.h"

#include "ThriftBody.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace Kestova::Services::Connector
{

namespace
{

constexpr int kReadyTimeoutMs = 5000;
constexpr int kProducerQueuesTimeoutMs = 10000;
constexpr auto kFirstReconnectDelay = std::chrono::milliseconds(250);
constexpr auto kLongestReconnectDelay = std::chrono::milliseconds(8000);

const char* const kYellowUnderlined = "\033[4;33m";
const char* const kRed = "\033[31m";
const char* const kReset = "\033[0m";

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A caller's lock on one of the service's mutexes. On a reader thread (a consumer
// calling the service) the wait gives up once that reader's connection is gone, since
// whoever holds the lock may be waiting for that reader to end.
template <class Mutex>
std::unique_lock<Mutex> LockForCaller(Mutex& mutex)
{
    if (!AMQP::TcpConnectionHandler::OnReaderThread())
        return std::unique_lock<Mutex>(mutex);
    std::unique_lock<Mutex> lock(mutex, std::try_to_lock);
    while (!lock.owns_lock())
    {
        if (AMQP::TcpConnectionHandler::ReaderConnectionGone())
            throw KestovaServiceException(KestovaServiceException::NOT_CONNECTED, "Not Connected to AMQP Server");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.try_lock();
    }
    return lock;
}

// A sender's lock on one of the service's mutexes: while the connection is down the
// send fails at once instead of waiting for whoever holds the lock (the reconnect
// thread holds the connect lock for a whole attempt, up to several seconds).
template <class Mutex>
std::unique_lock<Mutex> LockForSender(Mutex& mutex, const std::atomic<bool>& up)
{
    std::unique_lock<Mutex> lock(mutex, std::try_to_lock);
    while (!lock.owns_lock())
    {
        if (!up || AMQP::TcpConnectionHandler::ReaderConnectionGone())
            throw KestovaServiceException(KestovaServiceException::NOT_CONNECTED, "Not Connected to AMQP Server");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.try_lock();
    }
    return lock;
}

void PrintDeclared(const std::string& requested, const std::string& confirmed, int64_t startMs)
{
    std::printf("%sDeclareQueue onSuccess for requestedname: %s with name: %s after %lld ms%s\n", kYellowUnderlined,
                requested.c_str(), confirmed.c_str(), static_cast<long long>(NowMs() - startMs), kReset);
}

} // namespace

KestovaService::KestovaService(const std::string& serviceName)
    : KestovaService(serviceName, AMQP::Address::FromSettings())
{
}

KestovaService::KestovaService(const std::string& serviceName, const AMQP::Address& address)
    : mAddress(address), mQueuePrefix("kestova.services"), mServiceName(serviceName),
      mServicePrefix(mQueuePrefix + "." + serviceName)
{
    std::printf("Kestova::Services::Connectorfor: %s\n", serviceName.c_str());
}

KestovaService::~KestovaService()
{
    Notify([this] { mStopping = true; });
    if (mReconnectThread.joinable())
        mReconnectThread.join();
    Disconnect();
}

bool KestovaService::WaitUntil(int timeoutMs, const std::function<bool()>& condition)
{
    std::unique_lock<std::mutex> lock(mStateMutex);
    return mStateChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), condition);
}

void KestovaService::Notify(const std::function<void()>& change)
{
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        if (change)
            change();
    }
    mStateChanged.notify_all();
}

bool KestovaService::IsConnected()
{
    auto connect = LockForCaller(mConnectMutex);
    return mHandler && mProducerChannel && mConsumerChannel && mHandler->IsUsable();
}

void KestovaService::Connect()
{
    auto connect = LockForCaller(mConnectMutex);
    if (IsConnected())
        return;
    // The reader of the lost connection cannot rebuild it: it would have to stop itself.
    if (AMQP::TcpConnectionHandler::OnReaderThread())
        throw KestovaServiceException(KestovaServiceException::NOT_CONNECTED, "Not Connected to AMQP Server");
    // What is left of a lost connection goes first.
    ReleaseConnection();
    std::printf("KestovaService %s connects to %s\n", mServiceName.c_str(), mAddress.ToString().c_str());
    try
    {
        mHandler = std::make_unique<AMQP::TcpConnectionHandler>(mAddress);
        mHandler->SetLostCallback([this](const std::string&) { OnConnectionLost(); });
        mHandler->Connect();
        mHandler->Login(kReadyTimeoutMs);
        CheckConnectionIsReady(mHandler.get(), kReadyTimeoutMs);
        CheckHandlerIsReady(mHandler.get(), kReadyTimeoutMs);

        const int64_t channelStart = NowMs();
        {
            // Held until the pointer is stored: the ready callback uses it.
            std::lock_guard<std::recursive_mutex> lock(mHandler->ConnectionLock());
            mProducerChannel = std::make_unique<AMQP::Channel>(
                *mHandler, [this, channelStart] { OnProducerChannelReady(channelStart); }, nullptr, kMaxBodyBytes);
        }
        // A refused declaration closes the channel: then the wait ends at once.
        const bool declared = WaitUntil(kProducerQueuesTimeoutMs, [this] {
            return mDeclaredProducerQueues.size() >= mProducerNames.size() || mHandler->IsLost() ||
                   (mProducerChannelReady && !mProducerChannel->usable());
        });
        if (!declared || mDeclaredProducerQueues.size() < mProducerNames.size())
            throw KestovaServiceException(KestovaServiceException::CONNECTION_FAILED,
                                          "Unalbe to declare producer queues.");

        {
            std::lock_guard<std::recursive_mutex> lock(mHandler->ConnectionLock());
            mConsumerChannel = std::make_unique<AMQP::Channel>(
                *mHandler, [this] { Notify([this] { mConsumerChannelReady = true; }); },
                [](const std::string& error) { std::printf("%schannel on error %s\n", kRed, error.c_str()); },
                kMaxBodyBytes);
        }
        ResumeConsumers();
    }
    catch (...)
    {
        ReleaseConnection();
        throw;
    }
    mUp = true;
    if (!mReconnectThread.joinable())
        mReconnectThread = std::thread(&KestovaService::ReconnectLoop, this);
}

void KestovaService::SetReconnectedCallback(std::function<void()> callback)
{
    mOnReconnected = std::move(callback);
}

void KestovaService::OnProducerChannelReady(int64_t channelStartMs)
{
    Notify([this] { mProducerChannelReady = true; });
    std::printf("channelToProduce onReady\n");
    for (const std::string& name : mProducerNames)
    {
        const std::string queue = mServicePrefix + "." + name;
        std::printf("Try to declare queue for %s at %lld\n", queue.c_str(),
                    static_cast<long long>(NowMs() - channelStartMs));
        mProducerChannel->declareQueue(
            queue, AMQP::autodelete,
            [this, channelStartMs](const std::string& confirmed, uint32_t, uint32_t) {
                PrintDeclared("?", confirmed, channelStartMs);
                Notify([this, confirmed] { mDeclaredProducerQueues.push_back(confirmed); });
            },
            [](const std::string& error) { std::printf("createQueue onError = %s\n", error.c_str()); });
    }
}

void KestovaService::OnConnectionLost()
{
    mUp = false;
    Notify([this] { mLost = true; });
}

void KestovaService::ReconnectLoop()
{
    std::unique_lock<std::mutex> lock(mStateMutex);
    while (!mStopping)
    {
        mStateChanged.wait(lock, [this] { return mStopping || mLost; });
        mLost = false;
        auto delay = kFirstReconnectDelay;
        while (!mStopping)
        {
            lock.unlock();
            bool connected = false;
            try
            {
                Connect();
                connected = true;
            }
            catch (const std::exception& e)
            {
                std::printf("KestovaService %s: reconnecting failed (%s), next try in %lld ms\n", mServiceName.c_str(),
                            e.what(), static_cast<long long>(delay.count()));
            }
            if (connected && mOnReconnected)
            {
                try
                {
                    mOnReconnected();
                }
                catch (const std::exception& e)
                {
                    std::printf("KestovaService %s: after reconnecting: %s\n", mServiceName.c_str(), e.what());
                }
            }
            std::fflush(stdout);
            lock.lock();
            if (connected)
                break;
            mStateChanged.wait_for(lock, delay, [this] { return mStopping; });
            delay = std::min(delay * 2, kLongestReconnectDelay);
        }
    }
}

void KestovaService::ResumeConsumers()
{
    std::map<std::string, KestovaServiceMessageConsumer*> consumers;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        consumers = mConsumers;
    }
    for (const auto& entry : consumers)
        if (entry.second != mResponseProcessor.get())
            ConsumeQueue(entry.first, entry.second);
    if (!mResponseProcessor)
        return;
    // The reply queue went with the old connection; requests name the new one.
    const std::string oldName = mResponseProcessor->GetName();
    const std::string name = DeclareBasicQueue(mConsumerChannel.get(), std::string());
    Notify([&] {
        mConsumers.erase(oldName);
        mDeclaredConsumerQueues.push_back(name);
    });
    mResponseProcessor->SetName(name);
    ConsumeQueue(name, mResponseProcessor.get());
}

void KestovaService::Disconnect()
{
    std::lock_guard<std::recursive_mutex> connect(mConnectMutex);
    ReleaseConnection();
}

void KestovaService::ReleaseConnection()
{
    mUp = false;
    // Close frames go out only on a live connection, and are not awaited.
    if (mHandler && mHandler->IsUsable())
    {
        try
        {
            if (mProducerChannel)
                mProducerChannel->close();
            if (mConsumerChannel)
                mConsumerChannel->close();
            mHandler->CloseConnection();
        }
        catch (const std::exception&)
        {
            // The connection failed while closing; it ends below all the same.
        }
    }
    if (mHandler)
        mHandler->Disconnect();
    // The handler's reader has stopped, so no callback uses these any more.
    mProducerChannel.reset();
    mConsumerChannel.reset();
    mHandler.reset();
    mProducerChannelReady = false;
    mConsumerChannelReady = false;
    Notify([this] {
        mDeclaredProducerQueues.clear();
        mDeclaredConsumerQueues.clear();
    });
}

AMQP::Envelope KestovaService::StandardEnvelope(const std::string& body) const
{
    AMQP::Envelope envelope;
    envelope.body = body;
    envelope.appId = "Dravolib";
    envelope.contentType = "binary";
    envelope.contentEncoding = "UTF-8";
    return envelope;
}

void KestovaService::SendMessageToService(KestovaServiceMessageProducer& producer, bool wait)
{
    auto send = LockForSender(mMutex, mUp);
    {
        auto connect = LockForSender(mConnectMutex, mUp);
        if (!mProducerChannel || !IsConnected())
            throw KestovaServiceException(KestovaServiceException::NOT_CONNECTED, "Not Connected to AMQP Server");
        const std::string queue = producer.GetFQN(mServicePrefix);
        DeclareQueueIfNeeded(mProducerChannel.get(), queue);
        AMQP::Envelope envelope = StandardEnvelope(producer.GetMessageBody());
        if (producer.HasCorrelationId())
        {
            TrackWithReponseProcessor(&producer);
            envelope.correlationId = producer.GetCorrelationId();
            envelope.replyTo = mResponseProcessor->GetName();
        }
        PublishWithAck(envelope, queue);
    }
    // Without the connection lock, so that a lost connection can be rebuilt meanwhile.
    if (wait)
        producer.WaitForResponse();
}

void KestovaService::PublishWithAck(AMQP::Envelope& envelope, const std::string& routingKey)
{
    mProducerChannel->publish(std::string(), routingKey, envelope);
}

void KestovaService::TrackWithReponseProcessor(KestovaServiceMessageProducer* producer)
{
    auto connect = LockForCaller(mConnectMutex);
    if (!mResponseProcessor)
    {
        const std::string name = DeclareBasicQueue(mConsumerChannel.get(), std::string());
        mResponseProcessor = std::make_unique<KestovaServiceResponseProcessor>(name);
        Notify([&] { mDeclaredConsumerQueues.push_back(name); });
        RegisterMessageConsumer(mResponseProcessor.get());
    }
    mResponseProcessor->AddMessage(producer);
}

void KestovaService::RegisterMessageConsumer(KestovaServiceMessageConsumer* consumer)
{
    auto connect = LockForCaller(mConnectMutex);
    if (!mConsumerChannel)
        throw new KestovaServiceException(KestovaServiceException::NOT_CONNECTED, "Not connected to AMQP Server");
    CheckHandlerIsReady(mHandler.get(), kReadyTimeoutMs);
    CheckConnectionIsReady(mHandler.get(), kReadyTimeoutMs);
    CheckChannelIsReady(mConsumerChannel.get(), kReadyTimeoutMs);
    const std::string queue = consumer->GetFQN(mServicePrefix);
    std::printf("RegisterMessageConsumer for: %s\n", queue.c_str());
    ConsumeQueue(queue, consumer);
}

void KestovaService::ConsumeQueue(const std::string& queue, KestovaServiceMessageConsumer* consumer)
{
    CheckChannelIsReady(mConsumerChannel.get(), kReadyTimeoutMs);
    const int64_t start = NowMs();
    // Shared with the callbacks, which may come after this call gave up.
    auto confirmed = std::make_shared<bool>(false);
    AMQP::Channel* channel = mConsumerChannel.get();
    auto startConsuming = [this, queue, consumer, confirmed, channel] {
        Notify([&] { mConsumers[queue] = consumer; });
        std::printf("Created queue for %s now consume messages for it \n", queue.c_str());
        AMQP::Channel::ConsumeCallbacks callbacks;
        callbacks.onReceived = [this](const AMQP::Message& message, uint64_t deliveryTag, bool redelivered) {
            OnMessageReceived(message, deliveryTag, redelivered);
        };
        callbacks.onSuccess = [this, confirmed](const std::string& tag) {
            std::printf("RegisterMessageConsumer.OnSuccess for  (no & set global var):%s\n", tag.c_str());
            Notify([confirmed] { *confirmed = true; });
        };
        callbacks.onCancelled = [](const std::string& tag) {
            std::printf("%sRegisterMessageConsumer.OnCancelled for :%s%s\n", kRed, tag.c_str(), kReset);
        };
        callbacks.onError = [](const std::string& error) {
            std::printf("%sRegisterMessageConsumer.OnError for :%s%s\n", kRed, error.c_str(), kReset);
        };
        callbacks.onFinalize = [] { std::printf("%s RegisterMessageConsumer.onFinalize%s\n", kRed, kReset); };
        channel->consume(queue, 0, std::move(callbacks));
    };

    bool declared = false;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        declared = Contains(mDeclaredConsumerQueues, queue);
    }
    if (declared)
    {
        startConsuming();
    }
    else
    {
        channel->declareQueue(
            queue, AMQP::autodelete,
            [this, queue, start, startConsuming](const std::string& name, uint32_t, uint32_t) {
                PrintDeclared(queue, name, start);
                Notify([&] { mDeclaredConsumerQueues.push_back(name); });
                startConsuming();
            },
            [](const std::string& error) { std::printf("createQueue onError = %s\n", error.c_str()); });
    }
    const bool done = WaitUntil(kReadyTimeoutMs, [&] { return *confirmed || !channel->usable(); });
    if (!done || !*confirmed)
        throw KestovaServiceException(KestovaServiceException::OPERATION_FAILED, "Failed to RegisterMessageConsumer");
}

void KestovaService::OnMessageReceived(const AMQP::Message& message, uint64_t deliveryTag, bool /*redelivered*/)
{
    KestovaServiceMessageConsumer* consumer = nullptr;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        const auto entry = mConsumers.find(message.routingKey);
        if (entry == mConsumers.end())
            return;
        consumer = entry->second;
    }
    // A consumer's failure ends this one delivery, never the reader.
    try
    {
        // Acknowledged before it is processed: a delivery is processed at most once.
        mConsumerChannel->ack(deliveryTag);
        consumer->ProcessMessage(message.body);
        if (!message.correlationId.empty() && !message.replyTo.empty() && consumer->HasResponse())
        {
            AMQP::Envelope reply = StandardEnvelope(consumer->GetResponse());
            reply.correlationId = message.correlationId;
            mProducerChannel->publish(std::string(), message.replyTo, reply);
        }
        else if (!message.correlationId.empty() && message.replyTo.empty() && !consumer->HasResponse())
        {
            consumer->ProcesseMessageResponse(message.body, message.correlationId);
        }
    }
    catch (const std::exception& e)
    {
        std::printf("TcpConnectionHandler::ThreadRun caught an error: %s\n", e.what());
    }
    catch (...)
    {
        std::printf("TcpConnectionHandler::ThreadRun caught an error: unknown error\n");
    }
}

std::string KestovaService::DeclareBasicQueue(AMQP::Channel* channel, const std::string& name)
{
    CheckHandlerIsReady(mHandler.get(), kReadyTimeoutMs);
    CheckChannelIsReady(channel, kReadyTimeoutMs);
    std::printf("DelcareBasicQueue for: %s %d\n", name.c_str(), mProducerChannelReady ? 1 : 0);
    struct Result
    {
        bool done = false;
        std::string name;
        std::string error;
    };
    auto result = std::make_shared<Result>();
    const int64_t start = NowMs();
    channel->declareQueue(
        name, AMQP::autodelete,
        [this, result, name, start](const std::string& confirmed, uint32_t, uint32_t) {
            PrintDeclared(name, confirmed, start);
            Notify([&] {
                result->name = confirmed;
                result->done = true;
            });
        },
        [this, result](const std::string& error) {
            std::printf("createQueue onError = %s\n", error.c_str());
            Notify([&] { result->error = error; });
        });
    if (!WaitUntil(kReadyTimeoutMs, [&] { return result->done || !result->error.empty(); }))
        Notify([&] { result->error = "timeout creating queue after " + std::to_string(NowMs() - start) + " ms"; });
    std::lock_guard<std::mutex> lock(mStateMutex);
    if (!result->done)
        throw KestovaServiceException(KestovaServiceException::OPERATION_FAILED,
                                      "Unable to declare a new queue , error: " + result->error);
    return result->name;
}

std::string KestovaService::DeclareQueueIfNeeded(AMQP::Channel* channel, const std::string& name)
{
    std::vector<std::string>* declared = nullptr;
    if (channel != nullptr && channel == mProducerChannel.get())
        declared = &mDeclaredProducerQueues;
    else if (channel != nullptr && channel == mConsumerChannel.get())
        declared = &mDeclaredConsumerQueues;
    else
        throw KestovaServiceException(KestovaServiceException::OPERATION_FAILED, "unknown channel");
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        if (Contains(*declared, name))
            return name;
    }
    const std::string confirmed = DeclareBasicQueue(channel, name);
    Notify([&] { declared->push_back(confirmed); });
    return confirmed;
}

void KestovaService::CheckHandlerIsReady(AMQP::TcpConnectionHandler* handler, int timeoutMs)
{
    // A lost connection never becomes ready again: the wait ends at once.
    if (!WaitUntil(timeoutMs, [&] { return handler->IsReady() || handler->IsLost(); }) || !handler->IsUsable())
        throw KestovaServiceException(KestovaServiceException::CONNECTION_FAILED, "AMQP tcp handler not ready.");
}

void KestovaService::CheckConnectionIsReady(AMQP::TcpConnectionHandler* handler, int timeoutMs)
{
    if (!WaitUntil(timeoutMs, [&] { return handler->IsUsable() || handler->IsLost(); }) || !handler->IsUsable())
        throw KestovaServiceException(KestovaServiceException::CONNECTION_FAILED, "AMQP connection not ready.");
}

void KestovaService::CheckChannelIsReady(AMQP::Channel* channel, int timeoutMs)
{
    const std::atomic<bool>* ready = nullptr;
    if (channel == mProducerChannel.get())
        ready = &mProducerChannelReady;
    else if (channel == mConsumerChannel.get())
        ready = &mConsumerChannelReady;
    else
        return;
    const bool done = WaitUntil(timeoutMs, [&] { return *ready || mHandler->IsLost(); });
    if (!done || !channel->usable())
        throw KestovaServiceException(KestovaServiceException::CONNECTION_FAILED, "AMQP channel not ready.");
}

} // namespace Kestova::Services::Connector
