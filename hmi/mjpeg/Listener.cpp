/*
 * Serves a listening socket and its clients from one thread. Each pass of run asks the clients
 * whether they wait to write, polls, handles the events, ends late requests and drops closed
 * entries. The listening socket is put first in fds_, and clients_ keeps the state of each
 * connection under its socket number. Closing a client just sets its entry to -1, because the list
 * may be being walked; the entry is erased at the end of the pass. Other threads steer the loop
 * through end_ and a join.
 */
#include "Listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <stdexcept>

#include "HTTPRequest.h"
#include "HTTPResponse.h"
#include "SocketUtils.h"

namespace tessvan::net
{
namespace
{
constexpr int kPollMs = 100;
constexpr int kBacklog = 4096;
constexpr size_t kReadBytes = 4096;

std::string TooMuch()
{
    return "it sent more than the " + std::to_string(HTTPRequest::kMaxBytes) + " bytes a request may hold";
}
} // namespace

Listener::~Listener()
{
    // Joins the thread before the members it uses are destroyed; destroying a joinable std::thread
    // would end the process.
    stop();
}

void Listener::start(int port, const std::string& address, Callbacks callbacks)
{
    // The old thread must be gone before callbacks_ is replaced, since it calls through it, and
    // before thread_ is assigned again.
    stop();
    callbacks_ = std::move(callbacks);
    // Lowered before the thread exists, so a stop right after the start is seen.
    end_ = false;
    // std::thread copies its arguments, so run's address refers to the thread's own string and not
    // to the caller's.
    thread_ = std::thread(&Listener::run, this, port, address);
}

// May wait for the poll under way, up to about 100 ms, and for a running callback. Without a
// started thread there is nothing to join. A callback must not call this, as it runs on the very
// thread being joined; it returns end_listener instead.
void Listener::stop()
{
    end_ = true;
    if (thread_.joinable())
        thread_.join();
}

void Listener::run(int port, const std::string& address)
{
    state_ = STARTING;
    // These two are called later without a test, so run opens no socket without them. The other
    // two callbacks are optional.
    if (!callbacks_.on_message || !callbacks_.on_before_close)
    {
        closeAll();
        std::cerr << (!callbacks_.on_message ? "not setting on_message_cb" : "not setting on_before_close_cb")
                  << std::endl;
        gThrowOnPublish = true;
        return;
    }
    try
    {
        // Holds for the whole process: writing to a connection the peer has closed then fails with
        // an error instead of ending the process.
        panicIfUnexpected(std::signal(SIGPIPE, SIG_IGN) == SIG_ERR, "initSocket() failed", -1);
        const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        panicIfUnexpected(listening < 0, "createSocket() failed", -1);
        const int on = 1;
        // Lets a restart bind the port while connections of the previous run still linger in the
        // TCP stack.
        panicIfUnexpected(setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0,
                          "setSocketReuseAddress() failed", listening);
        // acceptClients relies on this: it accepts until the call would block, and on a blocking
        // socket it would hang there.
        setSocketNonblock(listening);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_port = htons(static_cast<uint16_t>(port));
        panicIfUnexpected(inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1, "inet_pton() failed", listening);
        panicIfUnexpected(bind(listening, reinterpret_cast<sockaddr*>(&bound), sizeof bound) < 0, "bindSocket() failed",
                          listening);
        panicIfUnexpected(listen(listening, kBacklog) < 0, "listenOnSocket() failed", listening);
        listen_sd_ = listening;
        fds_.push_back({listening, POLLRDNORM, 0});
        state_ = RUNNING;

        while (!end_)
        {
            for (size_t i = 1; i < fds_.size(); ++i)
            {
                // POLLOUT is requested only while something waits to go out. An idle socket is
                // nearly always writable, and poll would return at once in every pass.
                const bool wantsWrite = callbacks_.wants_write && callbacks_.wants_write(fds_[i].fd);
                fds_[i].events = static_cast<short>(POLLRDNORM | (wantsWrite ? POLLOUT : 0));
                fds_[i].revents = 0;
            }
            fds_[0].revents = 0;
            const int ready = poll(fds_.data(), fds_.size(), kPollMs);
            if (ready < 0 && errno == EINTR)
                continue;
            panicIfUnexpected(ready < 0, "pollSockets() failed", -1);
            // New connections are appended while the list is walked: walk the
            // entries that were polled.
            const size_t polled = fds_.size();
            for (size_t i = 0; i < polled && !end_; ++i)
            {
                // Copied, and the entries are reached by index, because accepting appends to fds_
                // and may move its storage.
                const short events = fds_[i].revents;
                if (events == 0)
                    continue;
                // poll reports these three without being asked, so they are sorted out before the
                // check for unexpected events.
                if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                {
                    closeClient(fds_[i]);
                    continue;
                }
                if ((events & ~(POLLRDNORM | POLLOUT)) != 0)
                    throw std::runtime_error("revents != POLLRDNORM");
                if (fds_[i].fd == listening)
                {
                    acceptClients(listening);
                    continue;
                }
                // Writing comes before reading, since reading may close the client and set its
                // entry to -1.
                if ((events & POLLOUT) != 0 && callbacks_.on_writable)
                    callbacks_.on_writable(fds_[i].fd);
                if ((events & POLLRDNORM) != 0)
                    readClient(fds_[i]);
            }
            // Runs before the erase, so the entries it closes leave the list in the same pass.
            endLateRequests();
            fds_.erase(std::remove_if(fds_.begin(), fds_.end(), [](const pollfd& entry) { return entry.fd == -1; }),
                       fds_.end());
        }
    }
    catch (const std::exception& e)
    {
        // A failure ends this thread's loop and not the process; the sockets are closed below as
        // after a normal end.
        std::cerr << e.what() << std::endl;
        gThrowOnPublish = true;
    }
    closeAll();
}

void Listener::acceptClients(int listening)
{
    for (;;)
    {
        const int client = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // A client that gave up before it was accepted ends nothing but itself.
            if (errno == ECONNABORTED || errno == EINTR || errno == EPROTO)
                continue;
            panicIfUnexpected(true, "accept() failed", -1);
        }
        // On Linux an accepted socket does not inherit the non-blocking mode. readClient needs it,
        // as it reads until nothing is left.
        setSocketNonblock(client);
        fds_.push_back({client, POLLRDNORM, 0});
        // Starts the request deadline. The record is a fresh one even for a reused socket number,
        // as closeClient erased the former.
        clients_[client].connected = std::chrono::steady_clock::now();
    }
}

void Listener::readClient(pollfd& entry)
{
    Client& client = clients_[entry.fd];
    bool peerDone = false;
    char buffer[kReadBytes];
    // Reading ends at the bound at the latest, so a client that floods is left after
    // a few reads and cut off below.
    while (client.received <= HTTPRequest::kMaxBytes)
    {
        // Two full reads bring the total to 8192, which still passes the loop's test; a third can
        // raise it to 12288 at most.
        const ssize_t got = ::read(entry.fd, buffer, sizeof buffer);
        if (got > 0)
        {
            client.received += static_cast<size_t>(got);
            if (!client.answered)
                client.request.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            std::cerr << "readFromSocket() failed" << std::endl;
            closeClient(entry);
            return;
        }
        // The peer has finished sending; a request it sent before is still answered.
        peerDone = true;
        break;
    }
    // Comes before the two checks below, so a whole request is answered even if the peer has
    // finished sending or sent too much after it.
    if (!client.answered)
        handleRequest(entry, client);
    // A refused request has closed the client, and taken its entry along.
    if (entry.fd == -1)
        return;
    // A client that gets here over the bound has been answered: until then its request text holds
    // every byte received, and handleRequest has refused it already. Hence status 0, which sends
    // no status line.
    if (client.received > HTTPRequest::kMaxBytes)
        refuse(entry, 0, nullptr, TooMuch());
    else if (peerDone)
        closeClient(entry);
}

void Listener::handleRequest(pollfd& entry, Client& client)
{
    HTTPRequest parsed;
    const HTTPRequest::Parse state = HTTPRequest::parse(client.request, parsed);
    // Waits for more; the next read parses the whole text from the start again.
    if (state == HTTPRequest::Parse::INCOMPLETE && client.request.size() <= HTTPRequest::kMaxBytes)
        return;
    if (state == HTTPRequest::Parse::INCOMPLETE)
    {
        refuse(entry, 431, "Request Header Fields Too Large", TooMuch());
        return;
    }
    if (state == HTTPRequest::Parse::INVALID)
    {
        refuse(entry, 400, "Bad Request", "");
        return;
    }
    // The callback gets the raw text; the parsed form only served to tell whether the request is
    // whole and valid.
    const OnMessageCallbackResponse response = callbacks_.on_message(entry.fd, client.request);
    // Lifts the deadline for this client. The swap below also releases the buffer's memory, which
    // clear() need not do.
    client.answered = true;
    // Whatever the client sends from now on is only counted.
    std::string().swap(client.request);
    if (response.end_listener)
        end_ = true;
    // Must stay last, as closing erases the record that client refers to.
    if (response.close_conn)
        closeClient(entry);
}

// Answered clients are exempt and may stream for any length of time. Entries closed earlier in the
// pass hold -1, for which clients_ has no record. As poll waits 100 ms at most, a silent client is
// normally ended soon after its 5000 ms.
void Listener::endLateRequests()
{
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = 1; i < fds_.size(); ++i)
    {
        const auto client = clients_.find(fds_[i].fd);
        if (client != clients_.end() && !client->second.answered && now - client->second.connected > kRequestDeadline)
            refuse(fds_[i], 408, "Request Timeout",
                   "no whole request within " + std::to_string(kRequestDeadline.count()) + " ms");
    }
}

void Listener::refuse(pollfd& entry, int status, const char* statusText, const std::string& why)
{
    // Written before the close, while the socket can still name its peer. An empty reason, as for
    // a malformed request, leaves no line.
    if (!why.empty())
        std::cerr << "MJPEG client " << peerText(entry.fd) << " cut off: " << why << std::endl;
    // A client already streaming gets no status line in the middle of its frames.
    if (status != 0)
    {
        HTTPResponse refusal;
        refusal.version = "HTTP/1.1";
        refusal.status_code = status;
        refusal.reason = statusText;
        sendText(entry.fd, refusal.serialize());
    }
    closeClient(entry);
}

void Listener::closeClient(pollfd& entry)
{
    if (entry.fd == -1)
        return;
    if (entry.fd != listen_sd_)
    {
        // The callback runs while the number still belongs to this client; once closed, the system
        // may give it to a new connection.
        callbacks_.on_before_close(entry.fd);
        clients_.erase(entry.fd);
    }
    else
    {
        listen_sd_ = -1;
    }
    ::close(entry.fd);
    // Marks the entry for the erase in run and makes a second close of it return at once.
    entry.fd = -1;
}

void Listener::closeAll()
{
    state_ = STOPPING;
    for (pollfd& entry : fds_)
    {
        // Entries closed in a pass that was broken off are still in the list; their sockets are
        // gone already.
        if (entry.fd == -1)
            continue;
        if (entry.fd != listen_sd_ && callbacks_.on_before_close)
            callbacks_.on_before_close(entry.fd);
        ::close(entry.fd);
    }
    fds_.clear();
    clients_.clear();
    listen_sd_ = -1;
    // Set last, so whoever reads STOPPED finds the sockets closed and the lists empty.
    state_ = STOPPED;
}
} // namespace tessvan::net
