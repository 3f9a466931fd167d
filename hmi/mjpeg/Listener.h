#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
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
//
// One client never holds the thread from the others: a client may send at most
// HTTPRequest::kMaxBytes in all, its request and anything after it, and must have
// sent its whole request within kRequestDeadline of its connection. A client that
// sends more, or keeps its request open, is cut off with a line on standard error.
class Listener : public utils::NonCopyable, public utils::Runnable
{
public:
    // Far more than a browser needs to send a request of a few hundred bytes.
    static constexpr std::chrono::milliseconds kRequestDeadline{5000};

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
    // What the listener holds of one client.
    struct Client
    {
        std::chrono::steady_clock::time_point connected;
        // What it has sent of its request so far.
        std::string request;
        // Every byte it has sent: its request and whatever came after it.
        size_t received = 0;
        // Its request was answered, and it now only receives.
        bool answered = false;
    };

    void acceptClients(int listening);
    void readClient(pollfd& entry);
    void handleRequest(pollfd& entry, Client& client);
    // Ends the clients whose request is still open at its deadline.
    void endLateRequests();
    // Answers the client with the status (unless 0) and closes it; a client that is
    // cut off is named on standard error with the reason why.
    void refuse(pollfd& entry, int status, const char* statusText, const std::string& why);
    void closeClient(pollfd& entry);

    int listen_sd_ = -1;
    std::atomic<bool> end_{true};
    std::vector<pollfd> fds_;
    Callbacks callbacks_;
    std::thread thread_;
    std::unordered_map<int, Client> clients_;
};
} // namespace tessvan::net
