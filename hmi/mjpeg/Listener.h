#pragma once

#include <poll.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "NonCopyable.h"
#include "OnMessageCallbackResponse.h"
#include "Runnable.h"

namespace tessvan::net
{
using OnMessageCallback = std::function<OnMessageCallbackResponse(int socket, const std::string& request)>;
using OnBeforeCloseCallback = std::function<void(int socket)>;
// Whether a connection waits to be writable, and the notice that it became so.
using WantsWriteCallback = std::function<bool(int socket)>;
using OnWritableCallback = std::function<void(int socket)>;

// Accepts connections, assembles each request (across as many reads as it takes,
// up to a bound) and hands it to the message callback, on a thread of its own that
// polls every socket at least every 100 ms.
class Listener : public utils::NonCopyable, public utils::Runnable
{
public:
    struct Callbacks
    {
        OnMessageCallback on_message;
        OnBeforeCloseCallback on_before_close;
        WantsWriteCallback wants_write;
        OnWritableCallback on_writable;
    };

    Listener() = default;
    ~Listener() override;

    // Starts the thread; a thread of an earlier start is joined first.
    void start(int port, const std::string& address, Callbacks callbacks);
    // Sets the end flag and joins the thread.
    void stop();

    // The thread's body.
    void run(int port, const std::string& address);
    void closeAll();

private:
    void acceptClients(int listening);
    void readClient(pollfd& entry);
    void handleRequest(pollfd& entry, const std::string& request, bool& answered);
    void closeClient(pollfd& entry);

    int listen_sd_ = -1;
    std::atomic<bool> end_{true};
    std::vector<pollfd> fds_;
    Callbacks callbacks_;
    std::thread thread_;
    // What each client has sent of its request so far.
    std::unordered_map<int, std::string> requests_;
    // Clients whose request was answered and which now only receive.
    std::unordered_map<int, bool> answered_;
};
} // namespace tessvan::net
