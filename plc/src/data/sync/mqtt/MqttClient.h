#pragma once

#include "data/DataChangeSignal.h"
#include "data/DataGroup.h"

#include <MQTTAsync.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Mirrors one value tree onto the MQTT broker from a thread of its own: announces
// every value when a connection comes up, publishes what was written locally,
// subscribes to the values that listen and stores what arrives, and on a stop
// clears its retained topics. Every publication is retained with QoS 1. A local
// write starts a pass at once; without writes a pass runs once per period. A
// payload larger than MAX_PAYLOAD_BYTES is dropped with a log line, never stored.
class MqttClient
{
public:
    // Values travel as plain text (a state name, a number, an error text): 64 KiB is
    // far above the longest, and a larger payload is none of the tree's.
    static constexpr int MAX_PAYLOAD_BYTES = 64 * 1024;

    MqttClient(std::string connectionString, std::string clientId, DataGroup* root, unsigned int sleepMs);
    // Stops the thread if the owner has not, then releases the library handle.
    virtual ~MqttClient();

    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // The tree's values tell the client of their local writes until Stop.
    void Start();
    // Waits for the thread to end: a last pass empties the tree's topics, then
    // the client disconnects. Never call it from a value's handler.
    void Stop();
    bool IsRunning() const;
    bool IsConnected() const;

    // Both take effect at the next connection; set them before Start.
    void SetLastWill(std::string topic, std::string payload);
    void SetIsConnectedMessage(std::string topic, std::string payload);

    // The library leaves Nagle's algorithm on: switches it off on every TCP
    // connection of the process to the broker's port.
    static void SendWithoutDelay(unsigned int brokerPort);

private:
    void Run();
    void Connect();
    // The stop's disconnect waits up to `settle` for the publications still
    // under way to be acknowledged; a lost or failing connection waits for none.
    void Disconnect(std::chrono::milliseconds settle = std::chrono::milliseconds(0));
    void SyncData(DataGroup* group, const std::string& parentName);
    void SetData(DataGroup* group, const std::string& topic, const std::string& payload);
    void SendMessage(const std::string& topic, const std::string& payload, int qos, int retained);
    // Sends a value's text; the broker hands a subscribed value's own texts back.
    void SendValue(DataValue* value, const std::string& topic, const std::string& text);
    // True, and forgotten, when the text is the next of our own still to come back
    // on the topic: the value holds it or a newer local write already.
    bool IsOwnEcho(const std::string& topic, const std::string& payload);
    void Subscribe(const std::string& topic, int qos);
    void SleepMicroseconds(unsigned long microseconds);
    void AddTopicLink(const std::string& localTopic, const std::string& linkedTopic);
    bool IsTopicLink(const std::string& topic);
    std::string GetTopicFromLink(const std::string& linkedTopic);

    void OnConnect(MQTTAsync_successData* response);
    void OnConnectFailure(MQTTAsync_failureData* response);
    void OnDisconnect(MQTTAsync_successData* response);
    void OnDisconnectFailure(MQTTAsync_failureData* response);
    void OnSend(MQTTAsync_successData* response);
    void OnSendFailure(MQTTAsync_failureData* response);
    void OnConnectionLost(char* cause);
    int OnMessageArrived(char* topicName, int topicLen, MQTTAsync_message* message);

    static void onConnect(void* context, MQTTAsync_successData* response);
    static void onConnectFailure(void* context, MQTTAsync_failureData* response);
    static void onDisconnect(void* context, MQTTAsync_successData* response);
    static void onDisconnectFailure(void* context, MQTTAsync_failureData* response);
    static void onSend(void* context, MQTTAsync_successData* response);
    static void onSendFailure(void* context, MQTTAsync_failureData* response);
    static void onConnectionLost(void* context, char* cause);
    static int onMessageArrived(void* context, char* topicName, int topicLen, MQTTAsync_message* message);

    // Waits on the steady clock until the condition holds or the time is up;
    // the handlers and Stop wake it through WakeWaiters.
    template <typename Condition>
    bool WaitFor(std::chrono::milliseconds timeout, Condition condition);
    void WakeWaiters();
    bool OnClientThread() const;
    void DestroyHandle();

    DataGroup* mRoot;
    std::string mConnectionString;
    std::string mClientId;
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mIsConnected{false};
    std::atomic<bool> mFailedToConnect{false};
    std::unique_ptr<std::thread> mThread;
    unsigned int mSleepMs;
    // Replaced by the client thread at each attempt, used by the handlers too.
    std::atomic<MQTTAsync> mClient{nullptr};
    std::string mLastWillTopic;
    std::string mLastWillPayload;
    std::string mIsConnectedTopic;
    std::string mIsConnectedPayload;
    std::map<std::string, std::string> mTopicLinks;
    unsigned int mBrokerPort;

    // The client thread fills the links while the library's thread looks them up.
    std::mutex mTopicLinksLock;
    // Per topic, the texts this connection sent for a listening value that have not
    // come back yet, oldest first: one that comes back late must not pass for a
    // peer's write and undo a newer local one.
    std::map<std::string, std::deque<std::string>> mOwnEchoes;
    std::mutex mOwnEchoesLock;
    std::mutex mWaitLock;
    std::condition_variable mWaitSignal;
    std::atomic<std::thread::id> mClientThreadId{};
    // Raised by the tree's values at each local write; ends the pause between two
    // passes.
    DataChangeSignal mLocalChanges;
};
