/*
 * Fans each published payload out to the path's clients through one queue and a pool of workers. A
 * publish swaps the payload into the topic and queues entries for its clients; a worker takes an
 * entry, looks the topic up again and sends what it holds by then, so a slow client misses frames
 * instead of falling ever further behind. Unfinished sends come back through wantsWrite and resume
 * as rest entries. The end flag is raised under the queue mutex, which keeps new entries out once
 * a stop has begun.
 */
#include "Publisher.h"

namespace tessvan::net
{
namespace
{
// How long a worker waits for a client's socket to take a new frame.
constexpr int kWriteWaitMs = 1;
} // namespace

Publisher::~Publisher()
{
    stop();
}

void Publisher::start(int workerCount)
{
    stop();
    state_ = STARTING;
    // Cleared before the threads are made: a worker that still saw it set would return at once.
    end_ = false;
    for (int i = 0; i < workerCount; ++i)
        workers_.emplace_back(&Publisher::worker, this);
    state_ = RUNNING;
}

void Publisher::stop()
{
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        // A stop under way on another thread (a shutdown request) finishes alone.
        if (state_ != STARTING && state_ != RUNNING)
            return;
        state_ = STOPPING;
        // Set under the mutex the workers wait with, so none can test the flag, miss the
        // notification and then sleep on.
        end_ = true;
    }
    cv_.notify_all();
    // Must not run on a worker thread, which would join itself. Once the joins are done no worker
    // is sending, and the clients can be closed.
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
    {
        std::lock_guard<std::mutex> lock(clients_mutex_);
        for (auto& client : clients_)
            client.second->close();
        clients_.clear();
    }
    {
        std::unique_lock<std::shared_mutex> lock(topics_mutex_);
        topics_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        queue_.clear();
        state_ = STOPPED;
    }
}

std::shared_ptr<Topic> Publisher::findTopic(const std::string& path)
{
    std::shared_lock<std::shared_mutex> lock(topics_mutex_);
    const auto topic = topics_.find(path);
    return topic == topics_.end() ? nullptr : topic->second;
}

bool Publisher::hasTopic(const std::string& path)
{
    return findTopic(path) != nullptr;
}

std::shared_ptr<Topic> Publisher::openTopic(const std::string& path)
{
    if (end_)
        return nullptr;
    if (std::shared_ptr<Topic> topic = findTopic(path))
        return topic;
    // Another thread may have made the topic between the shared lookup and this lock; the slot is
    // then already filled and is kept, so both callers get the same topic.
    std::unique_lock<std::shared_mutex> lock(topics_mutex_);
    std::shared_ptr<Topic>& slot = topics_[path];
    if (!slot)
        slot = std::make_shared<Topic>();
    return slot;
}

void Publisher::open(const std::string& path)
{
    openTopic(path);
}

size_t Publisher::viewers(const std::string& path)
{
    const std::shared_ptr<Topic> topic = findTopic(path);
    if (topic == nullptr)
        return 0;
    std::shared_lock<std::shared_mutex> lock(topic->clients_mutex);
    return topic->clients.size();
}

void Publisher::publish(const std::string& path, const std::string& buffer)
{
    const std::shared_ptr<Topic> topic = openTopic(path);
    if (topic == nullptr)
        return;
    std::shared_ptr<const std::string> payload = topic->makePayload(buffer);
    {
        std::unique_lock<std::shared_mutex> lock(topic->payload_mutex);
        topic->payload.swap(payload);
    }
    // The payload before is let go here, outside the lock: it may go back to the spares.
    payload.reset();
    int queued = 0;
    {
        // The topic's client lock is taken before the queue mutex; code that needs both must keep
        // this order to avoid a deadlock.
        std::shared_lock<std::shared_mutex> clients(topic->clients_mutex);
        std::lock_guard<std::mutex> lock(queue_mutex_);
        if (end_)
            return;
        for (const auto& client : topic->clients)
        {
            // With six entries pending the seventh is skipped. The client still gets this payload
            // or a newer one, as it was swapped in above and the waiting entries read the topic
            // only when their turn comes.
            if (client.second->pending >= kMaxPending)
                continue;
            ++client.second->pending;
            queue_.push_back({client.second, false});
            ++queued;
        }
    }
    for (int i = 0; i < queued; ++i)
        cv_.notify_one();
}

void Publisher::enqueue(Entry entry)
{
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        if (end_)
            return;
        queue_.push_back(std::move(entry));
    }
    cv_.notify_one();
}

void Publisher::add(int socket, const std::string& path)
{
    if (end_)
        return;
    const std::shared_ptr<Topic> topic = findTopic(path);
    if (topic == nullptr)
        return;
    auto client = std::make_shared<ClientStream>(socket, path);
    {
        std::lock_guard<std::mutex> lock(clients_mutex_);
        // Entered here before the topic, so a client that publish can reach is one that remove can
        // find. Nothing is queued for it: its first frame comes with the next publish.
        clients_[socket] = client;
    }
    std::unique_lock<std::shared_mutex> lock(topic->clients_mutex);
    topic->clients[socket] = client;
}

std::shared_ptr<ClientStream> Publisher::findClient(int socket)
{
    std::lock_guard<std::mutex> lock(clients_mutex_);
    const auto client = clients_.find(socket);
    return client == clients_.end() ? nullptr : client->second;
}

void Publisher::remove(int socket)
{
    std::shared_ptr<ClientStream> client;
    {
        std::lock_guard<std::mutex> lock(clients_mutex_);
        const auto found = clients_.find(socket);
        if (found == clients_.end())
            return;
        client = found->second;
        clients_.erase(found);
    }
    // Waits for a send under way; entries still queued for it are dropped.
    client->close();
    if (const std::shared_ptr<Topic> topic = findTopic(client->path()))
    {
        std::unique_lock<std::shared_mutex> lock(topic->clients_mutex);
        topic->clients.erase(socket);
    }
}

bool Publisher::wantsWrite(int socket)
{
    const std::shared_ptr<ClientStream> client = findClient(socket);
    // False while a rest entry waits in the queue, so the listener need not watch the socket until
    // a worker has tried again.
    return client != nullptr && client->hasRest() && !client->rest_queued;
}

void Publisher::resume(int socket)
{
    const std::shared_ptr<ClientStream> client = findClient(socket);
    // The exchange lets one caller through, so a client has at most one rest entry in the queue.
    if (client == nullptr || client->rest_queued.exchange(true))
        return;
    enqueue({client, true});
}

void Publisher::worker()
{
    for (;;)
    {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(queue_mutex_);
            cv_.wait(lock, [this] { return end_ || !queue_.empty(); });
            if (end_)
                return;
            entry = std::move(queue_.front());
            queue_.pop_front();
        }
        if (entry.rest_only)
        {
            // Cleared before the send: if the socket again takes only a part, wantsWrite can ask
            // for another round.
            entry.client->rest_queued = false;
            entry.client->sendRest();
            continue;
        }
        // Counted down before the payload is read, so an entry that publish still counts as
        // pending has yet to look at the topic.
        --entry.client->pending;
        std::shared_ptr<const std::string> payload;
        // The lock covers only the copy of the pointer, not the send. If the topic is gone, the
        // payload stays null and is passed on as such.
        if (const std::shared_ptr<Topic> topic = findTopic(entry.client->path()))
        {
            std::shared_lock<std::shared_mutex> lock(topic->payload_mutex);
            payload = topic->payload;
        }
        entry.client->sendFrame(payload, kWriteWaitMs);
    }
}
} // namespace tessvan::net
