#include "data/sync/mqtt/MqttClient.h"

#include "data/SyncVariant.h"

#include "NThread.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <syslog.h>
#include <utility>

namespace
{
constexpr std::chrono::milliseconds kOutcomeTimeout{10000};
constexpr std::chrono::milliseconds kReconnectPause{2000};
// Closing a connection while the stop pass's acknowledgements are still coming in
// can reset it before the broker has read the disconnect, and the broker then
// publishes the will of a program that stopped cleanly.
constexpr std::chrono::milliseconds kStopSettle{2000};
// Paces a pass of the I/O controller to about 100 publications a second.
constexpr unsigned long kSendPauseUs = 10000;
// Texts of one topic awaited back at most: a subscription that failed must not
// make them pile up.
constexpr size_t kMaxOwnEchoes = 64;

bool IsApplication()
{
    return GetSyncVariant() == SyncVariant::Application;
}

// The port of a connection string "tcp://host:port"; MQTT's own without one.
unsigned int PortOf(const std::string& connectionString)
{
    const size_t colon = connectionString.rfind(':');
    if (colon == std::string::npos || colon + 1 >= connectionString.size())
        return 1883;
    char* end = nullptr;
    const unsigned long port = std::strtoul(connectionString.c_str() + colon + 1, &end, 10);
    return (*end == '\0' && port > 0 && port <= 65535) ? static_cast<unsigned int>(port) : 1883;
}
} // namespace

template <typename Condition>
bool MqttClient::WaitFor(std::chrono::milliseconds timeout, Condition condition)
{
    std::unique_lock<std::mutex> lock(mWaitLock);
    return mWaitSignal.wait_for(lock, timeout, condition);
}

MqttClient::MqttClient(std::string connectionString, std::string clientId, DataGroup* root, unsigned int sleepMs)
    : mRoot(root), mConnectionString(std::move(connectionString)), mClientId(std::move(clientId)), mSleepMs(sleepMs),
      mBrokerPort(PortOf(mConnectionString))
{
}

MqttClient::~MqttClient()
{
    // A thread still running here would end the process on destruction.
    Stop();
    DestroyHandle();
}

void MqttClient::Start()
{
    if (mThread)
        return;
    mStopRequested = false;
    mRoot->SetChangeSignal(&mLocalChanges);
    mThread = std::make_unique<std::thread>(&MqttClient::Run, this);
}

void MqttClient::Stop()
{
    mStopRequested = true;
    WakeWaiters();
    mLocalChanges.Wake();
    if (mThread)
    {
        mThread->join();
        mThread.reset();
        // A value written from now on, on whatever thread, no longer reaches
        // this client, which may go away.
        mRoot->SetChangeSignal(nullptr);
    }
}

bool MqttClient::IsRunning() const
{
    return mThread != nullptr;
}

bool MqttClient::IsConnected() const
{
    return mIsConnected;
}

void MqttClient::SetLastWill(std::string topic, std::string payload)
{
    mLastWillTopic = std::move(topic);
    mLastWillPayload = std::move(payload);
}

void MqttClient::SetIsConnectedMessage(std::string topic, std::string payload)
{
    mIsConnectedTopic = std::move(topic);
    mIsConnectedPayload = std::move(payload);
}

void MqttClient::Run()
{
    mClientThreadId = std::this_thread::get_id();
    while (!mStopRequested)
    {
        SyncLog(LOG_INFO, "MQTT - Connecting...");
        Connect();
        if (mIsConnected)
        {
            SyncLog(LOG_NOTICE, "MQTT - Connected");
            while (!mStopRequested && mIsConnected)
            {
                SyncData(mRoot, "");
                mLocalChanges.WaitFor(std::chrono::milliseconds(mSleepMs), mStopRequested);
            }
            if (mStopRequested)
            {
                SyncData(mRoot, "");
                Disconnect(kStopSettle);
            }
            else
                Disconnect();
            mRoot->ClearIsConnected();
            SyncLog(LOG_INFO, "MQTT - Not connected\n");
        }
        WaitFor(kReconnectPause, [this] { return mStopRequested.load(); });
    }
}

void MqttClient::Connect()
{
    if (mIsConnected)
        return;
    SyncLog(LOG_DEBUG, "MQTT - connecting to: %s ", mConnectionString.c_str());
    if (IsApplication())
        std::printf("MqttClient::Connect - %s\n", mConnectionString.c_str());

    DestroyHandle();
    {
        // What the last connection sent and did not get back never will.
        std::lock_guard<std::mutex> lock(mOwnEchoesLock);
        mOwnEchoes.clear();
    }
    MQTTAsync handle = nullptr;
    int rc =
        MQTTAsync_create(&handle, mConnectionString.c_str(), mClientId.c_str(), MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    if (rc != MQTTASYNC_SUCCESS)
    {
        SyncLog(LOG_ERR, "MQTT - Failed to create client object, return code %d\n", rc);
        return;
    }
    mClient = handle;
    rc = MQTTAsync_setCallbacks(mClient, this, onConnectionLost, onMessageArrived, nullptr);
    if (rc != MQTTASYNC_SUCCESS)
    {
        SyncLog(LOG_ERR, "MQTT - Failed to set callback, return code %d\n", rc);
        return;
    }

    mFailedToConnect = false;
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    options.keepAliveInterval = 2;
    options.cleansession = 1;
    options.connectTimeout = 3;
    options.retryInterval = 0;
    options.onSuccess = onConnect;
    options.onFailure = onConnectFailure;
    options.context = this;
    MQTTAsync_willOptions will = MQTTAsync_willOptions_initializer;
    if (mLastWillTopic.size() >= 4)
    {
        will.topicName = mLastWillTopic.c_str();
        will.message = nullptr;
        will.payload.data = mLastWillPayload.data();
        will.payload.len = static_cast<int>(mLastWillPayload.size());
        will.retained = 1;
        will.qos = 1;
        options.will = &will;
    }
    rc = MQTTAsync_connect(mClient, &options);
    if (rc != MQTTASYNC_SUCCESS)
    {
        SyncLog(LOG_ERR, "MQTT - Failed to start connect, return code %d\n", rc);
        return;
    }
    WaitFor(kOutcomeTimeout, [this] { return mIsConnected.load() || mFailedToConnect.load(); });
}

void MqttClient::Disconnect(std::chrono::milliseconds settle)
{
    if (!mIsConnected)
        return;
    MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
    options.timeout = static_cast<int>(settle.count());
    options.onSuccess = onDisconnect;
    options.onFailure = onDisconnectFailure;
    options.context = this;
    const int rc = MQTTAsync_disconnect(mClient, &options);
    if (rc != MQTTASYNC_SUCCESS)
    {
        SyncLog(LOG_WARNING, "MQTT - Failed to start disconnect, return code %d\n", rc);
        mIsConnected = false;
        WakeWaiters();
        return;
    }
    // A handler that disconnects runs on the library's thread, which must stay
    // free to report the outcome; only the client's own thread waits for it.
    if (OnClientThread())
        WaitFor(kOutcomeTimeout, [this] { return !mIsConnected.load(); });
}

void MqttClient::SyncData(DataGroup* group, const std::string& parentName)
{
    const std::string prefix = parentName + group->GetName() + "/";
    for (auto it = group->GetDataGroupBegin(); it != group->GetDataGroupEnd(); ++it)
        SyncData(it->second, prefix);

    for (auto it = group->GetDataValueBegin(); it != group->GetDataValueEnd(); ++it)
    {
        DataValue* value = it->second;
        const std::string topic = prefix + it->first;
        if (!value->IsConnected())
        {
            if (value->IsMaster())
                SendValue(value, topic, value->SerializeForRemote());
            if (value->IsListeningToRemoteChanges())
                Subscribe(topic, 1);
            if (value->HasTopicLink())
            {
                AddTopicLink(topic, value->GetTopicLink());
                Subscribe(value->GetTopicLink(), 1);
            }
            value->SetIsConnected(true);
        }

        if (mStopRequested)
        {
            // A retained empty message removes the broker's retained copy.
            SendMessage(topic, "", 1, 1);
        }
        else if (value->HasChangedLocally())
        {
            const std::string text = value->SerializeForRemote();
            if (IsApplication())
                std::printf("%" PRIu64 " \x1b[35mSending %s \x1b[032m%s to MQTT server\x1b[0m\n", NThread::GetTickMs(),
                            topic.c_str(), text.c_str());
            SendValue(value, topic, text);
            if (value->HasTopicLink())
                SendMessage(value->GetTopicLink(), text, 1, 1);
        }
    }
}

void MqttClient::SetData(DataGroup* group, const std::string& topic, const std::string& payload)
{
    std::string rest = topic;
    if (group == mRoot)
    {
        // The first segment is the root's own name, whatever its text.
        const size_t rootEnd = rest.find('/');
        if (rootEnd != std::string::npos)
            rest.erase(0, rootEnd + 1);
    }

    const size_t slash = rest.find('/');
    if (slash == std::string::npos)
    {
        DataValue* value = rest.empty() ? nullptr : group->GetValue(rest);
        if (value == nullptr)
            return;
        if (IsApplication())
            std::printf("%" PRIu64 " \x1b[32mReceiving %s for \x1b[35m%s  from MQTT server\x1b[0m\n",
                        NThread::GetTickMs(), payload.c_str(), value->GetName().c_str());
        value->DeserializeFromRemote(payload);
        return;
    }

    const std::string groupName = rest.substr(0, slash);
    DataGroup* subGroup = groupName.empty() ? nullptr : group->GetGroup(groupName);
    if (subGroup != nullptr)
        SetData(subGroup, rest.substr(slash + 1), payload);
}

void MqttClient::SendMessage(const std::string& topic, const std::string& payload, int qos, int retained)
{
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.payload = const_cast<char*>(payload.data());
    message.payloadlen = static_cast<int>(payload.size());
    message.qos = qos;
    message.retained = retained;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = onSend;
    options.onFailure = onSendFailure;
    options.context = this;
    const int rc = MQTTAsync_sendMessage(mClient, topic.c_str(), &message, &options);
    if (rc == MQTTASYNC_SUCCESS)
    {
        if (!IsApplication())
            SleepMicroseconds(kSendPauseUs);
        return;
    }
    SyncLog(LOG_ERR, "MQTT - Failed to start sendMessage, return code %d\n", rc);
    Disconnect();
}

void MqttClient::SendValue(DataValue* value, const std::string& topic, const std::string& text)
{
    // Only once subscribed: an announcement sent before the subscription comes back
    // as the retained copy, if at all (an empty text leaves none).
    if (value->IsListeningToRemoteChanges() && value->IsConnected() && !text.empty())
    {
        // Noted before sending: the text may come back before the send returns.
        std::lock_guard<std::mutex> lock(mOwnEchoesLock);
        std::deque<std::string>& echoes = mOwnEchoes[topic];
        if (echoes.size() == kMaxOwnEchoes)
            echoes.pop_front();
        echoes.push_back(text);
    }
    SendMessage(topic, text, 1, 1);
}

bool MqttClient::IsOwnEcho(const std::string& topic, const std::string& payload)
{
    std::lock_guard<std::mutex> lock(mOwnEchoesLock);
    const auto it = mOwnEchoes.find(topic);
    if (it == mOwnEchoes.end())
        return false;
    if (it->second.front() != payload)
    {
        // A peer's text came in between: it and our texts still to come back are
        // all taken, in the broker's order, so that the text the broker keeps last
        // is the one the value ends with.
        mOwnEchoes.erase(it);
        return false;
    }
    it->second.pop_front();
    if (it->second.empty())
        mOwnEchoes.erase(it);
    return true;
}

void MqttClient::Subscribe(const std::string& topic, int qos)
{
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    const int rc = MQTTAsync_subscribe(mClient, topic.c_str(), qos, &options);
    if (rc != MQTTASYNC_SUCCESS)
        SyncLog(LOG_ERR, "MQTT - Failed to start subscribe, return code %d\n", rc);
}

void MqttClient::SleepMicroseconds(unsigned long microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

void MqttClient::AddTopicLink(const std::string& localTopic, const std::string& linkedTopic)
{
    std::lock_guard<std::mutex> lock(mTopicLinksLock);
    mTopicLinks[linkedTopic] = localTopic;
}

bool MqttClient::IsTopicLink(const std::string& topic)
{
    std::lock_guard<std::mutex> lock(mTopicLinksLock);
    return mTopicLinks.count(topic) != 0;
}

std::string MqttClient::GetTopicFromLink(const std::string& linkedTopic)
{
    std::lock_guard<std::mutex> lock(mTopicLinksLock);
    const auto it = mTopicLinks.find(linkedTopic);
    return it == mTopicLinks.end() ? std::string() : it->second;
}

void MqttClient::OnConnect(MQTTAsync_successData*)
{
    SendWithoutDelay(mBrokerPort);
    mIsConnected = true;
    if (mIsConnectedTopic.size() > 2)
        SendMessage(mIsConnectedTopic, mIsConnectedPayload, 1, 1);
    SyncLog(LOG_NOTICE, "MQTT - Successful connection\n");
    WakeWaiters();
}

void MqttClient::OnConnectFailure(MQTTAsync_failureData* response)
{
    SyncLog(LOG_WARNING, "MQTT - Connect failed, rc %d\n", response != nullptr ? response->code : 0);
    mIsConnected = false;
    mFailedToConnect = true;
    WakeWaiters();
}

void MqttClient::OnDisconnect(MQTTAsync_successData*)
{
    SyncLog(LOG_INFO, "MQTT - Successful disconnection\n");
    mIsConnected = false;
    WakeWaiters();
}

void MqttClient::OnDisconnectFailure(MQTTAsync_failureData*)
{
    SyncLog(LOG_WARNING, "MQTT - Disconnect failed\n");
    mIsConnected = false;
    WakeWaiters();
}

void MqttClient::OnSend(MQTTAsync_successData*) {}

void MqttClient::OnSendFailure(MQTTAsync_failureData* response)
{
    SyncLog(LOG_ERR, "MQTT - Message send failed token %d error code %d\n", response != nullptr ? response->token : 0,
            response != nullptr ? response->code : 0);
    Disconnect();
}

void MqttClient::OnConnectionLost(char*)
{
    SyncLog(LOG_WARNING, "MQTT - Connection lost\n");
    Disconnect();
}

int MqttClient::OnMessageArrived(char* topicName, int topicLen, MQTTAsync_message* message)
{
    // A length of 0 means the library handed a zero-terminated topic.
    const std::string topic =
        topicLen > 0 ? std::string(topicName, static_cast<size_t>(topicLen)) : std::string(topicName);
    if (message->payloadlen > MAX_PAYLOAD_BYTES)
    {
        SyncLog(LOG_ERR, "MQTT - Dropped a payload of %d bytes on %s: a value holds at most %d\n", message->payloadlen,
                topic.c_str(), MAX_PAYLOAD_BYTES);
        MQTTAsync_freeMessage(&message);
        MQTTAsync_free(topicName);
        return 1;
    }
    const std::string payload =
        (message->payload != nullptr && message->payloadlen > 0)
            ? std::string(static_cast<const char*>(message->payload), static_cast<size_t>(message->payloadlen))
            : std::string();
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topicName);
    if (IsOwnEcho(topic, payload))
        return 1;
    const bool linked = IsTopicLink(topic);
    const std::string localTopic = linked ? GetTopicFromLink(topic) : topic;

    SetData(mRoot, localTopic, payload);

    if (linked)
        SendMessage(localTopic, payload, 1, 1);
    return 1;
}

void MqttClient::onConnect(void* context, MQTTAsync_successData* response)
{
    static_cast<MqttClient*>(context)->OnConnect(response);
}

void MqttClient::onConnectFailure(void* context, MQTTAsync_failureData* response)
{
    static_cast<MqttClient*>(context)->OnConnectFailure(response);
}

void MqttClient::onDisconnect(void* context, MQTTAsync_successData* response)
{
    static_cast<MqttClient*>(context)->OnDisconnect(response);
}

void MqttClient::onDisconnectFailure(void* context, MQTTAsync_failureData* response)
{
    static_cast<MqttClient*>(context)->OnDisconnectFailure(response);
}

void MqttClient::onSend(void* context, MQTTAsync_successData* response)
{
    static_cast<MqttClient*>(context)->OnSend(response);
}

void MqttClient::onSendFailure(void* context, MQTTAsync_failureData* response)
{
    static_cast<MqttClient*>(context)->OnSendFailure(response);
}

void MqttClient::onConnectionLost(void* context, char* cause)
{
    static_cast<MqttClient*>(context)->OnConnectionLost(cause);
}

int MqttClient::onMessageArrived(void* context, char* topicName, int topicLen, MQTTAsync_message* message)
{
    return static_cast<MqttClient*>(context)->OnMessageArrived(topicName, topicLen, message);
}

void MqttClient::WakeWaiters()
{
    // Taking the lock orders the flag change before a waiter's next check, so
    // no wake-up is lost between its check and its wait.
    {
        std::lock_guard<std::mutex> lock(mWaitLock);
    }
    mWaitSignal.notify_all();
}

void MqttClient::SendWithoutDelay(unsigned int brokerPort)
{
    // The library leaves Nagle's algorithm on, so a publication that follows a
    // small acknowledgement waits for the broker's delayed ACK, about 40 ms per
    // hop. The library does not hand out its socket: find the process's TCP
    // connections to the broker's port and switch the delay off on them. Another
    // connection to that port can only be another MQTT client of this process,
    // which gains the same.
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return;
    while (const dirent* entry = readdir(folder))
    {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == dirfd(folder))
            continue;
        int type = 0;
        socklen_t typeLength = sizeof type;
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM ||
            getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        unsigned int port = 0;
        if (peer.ss_family == AF_INET)
            port = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
        else if (peer.ss_family == AF_INET6)
            port = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
        if (port != brokerPort)
            continue;
        const int on = 1;
        setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    closedir(folder);
}

void MqttClient::DestroyHandle()
{
    MQTTAsync handle = mClient.exchange(nullptr);
    if (handle != nullptr)
        MQTTAsync_destroy(&handle);
}

bool MqttClient::OnClientThread() const
{
    return std::this_thread::get_id() == mClientThreadId.load();
}
