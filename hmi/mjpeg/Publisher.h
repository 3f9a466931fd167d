#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ClientStream.h"
#include "NonCopyable.h"
#include "Runnable.h"
#include "Topic.h"

namespace tessvan::net
{
// Keeps the latest payload of every published path and sends it to the path's
// clients from a pool of worker threads. The queue holds (client, kind) entries,
// never copies of a frame: a worker sends the payload current at sending time.
class Publisher : public utils::NonCopyable, public utils::Runnable
{
public:
    // Frames that may wait for one client; further publishes skip it meanwhile.
    static constexpr int kMaxPending = 6;

    Publisher() = default;
    ~Publisher() override;

    void start(int workerCount);
    // Wakes and joins the workers and forgets topics, clients and queue.
    void stop();
    bool ended() const { return end_; }

    // Makes the buffer the path's latest payload and queues it for its clients.
    void publish(const std::string& path, const std::string& buffer);
    // Makes the path one that clients may ask for before its first payload.
    void open(const std::string& path);
    bool hasTopic(const std::string& path);
    // The connections that stream the path.
    size_t viewers(const std::string& path);
    // Enters a connection as a client of a published path (nothing once ended).
    void add(int socket, const std::string& path);
    // Before the connection's socket is closed: nothing more is sent to it.
    void remove(int socket);
    // The connection holds the rest of a frame and waits to be writable.
    bool wantsWrite(int socket);
    // The connection became writable: its rest is queued for a worker.
    void resume(int socket);

    void worker();

private:
    struct Entry
    {
        std::shared_ptr<ClientStream> client;
        bool rest_only;
    };

    std::shared_ptr<Topic> findTopic(const std::string& path);
    // The path's topic, made when it has none; nothing once ended.
    std::shared_ptr<Topic> openTopic(const std::string& path);
    std::shared_ptr<ClientStream> findClient(int socket);
    void enqueue(Entry entry);

    std::condition_variable cv_;
    std::vector<std::thread> workers_;
    std::deque<Entry> queue_;
    std::unordered_map<int, std::shared_ptr<ClientStream>> clients_;
    // Shared with the threads using a topic, so a stop may forget the map meanwhile.
    std::unordered_map<std::string, std::shared_ptr<Topic>> topics_;
    std::shared_mutex topics_mutex_;
    std::mutex queue_mutex_;
    std::mutex clients_mutex_;
    std::atomic<bool> end_{true};
};
} // namespace tessvan::net
