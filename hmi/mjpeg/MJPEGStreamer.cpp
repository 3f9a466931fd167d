/*
 * Serves JPEG streams over HTTP by joining a listener, which handles the connections, to a
 * publisher, which sends the frames. The constructor builds the request and close callbacks, and
 * start hands them to the listener: a request is answered at once or entered as a viewer, a
 * closing connection is taken out, and a writable one has its unfinished frame resumed. Frames
 * come in the other way, from publish straight to the publisher. Both parts must run for the
 * streamer to count as running.
 */
#include "MJPEGStreamer.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "HTTPRequest.h"
#include "HTTPResponse.h"
#include "SocketUtils.h"

namespace tessvan
{
namespace
{
constexpr auto kStartLimit = std::chrono::milliseconds(5000);
constexpr auto kStartPoll = std::chrono::milliseconds(10);

net::OnMessageCallbackResponse Answer(int socket, const net::HTTPResponse& response, bool close)
{
    net::sendText(socket, response.serialize());
    return {close, false};
}

net::HTTPResponse Status(const std::string& version, int code, const std::string& reason)
{
    net::HTTPResponse response;
    response.version = version;
    response.status_code = code;
    response.reason = reason;
    return response;
}
} // namespace

MJPEGStreamer::MJPEGStreamer() : shutdown_target_("/shutdown")
{
    on_message_cb_ = [this](int socket, const std::string& text) -> net::OnMessageCallbackResponse {
        net::HTTPRequest request;
        // Anything but a complete request in this one text, a partial one included, gets 400 and
        // is closed; nothing is kept for a second read.
        if (net::HTTPRequest::parse(text, request) != net::HTTPRequest::Parse::COMPLETE)
            return Answer(socket, Status("HTTP/1.1", 400, "Bad Request"), true);
        // Tested before the method and the topics, so the shutdown target works with any method
        // and wins over a topic of the same name.
        if (request.target == shutdown_target_)
        {
            if (!net::isLoopbackPeer(socket))
                return Answer(socket, Status(request.version, 403, "Forbidden"), true);
            // The reply goes out first, as stopping the publisher has to wait for its workers.
            net::sendText(socket, Status(request.version, 200, "OK").serialize());
            publisher_.stop();
            // The listener closes the connection when it ends.
            return {false, true};
        }
        if (request.method != "GET")
            return Answer(socket, Status(request.version, 405, "Method Not Allowed"), true);
        if (!publisher_.hasTopic(request.target))
            return Answer(socket, Status(request.version, 404, "Not Found"), true);
        net::HTTPResponse stream = Status(request.version, 200, "OK");
        stream.headers["Connection"] = "close";
        stream.headers["Cache-Control"] = "no-cache, no-store, must-revalidate, pre-check=0, post-check=0, max-age=0";
        stream.headers["Pragma"] = "no-cache";
        stream.headers["Content-Type"] = "multipart/x-mixed-replace; boundary=tessvanmjpegstreamer";
        // The headers must leave before add: from then on a worker may write a frame to this
        // socket, and it could land ahead of them.
        net::sendText(socket, stream.serialize());
        publisher_.add(socket, request.target);
        return {false, false};
    };
    on_before_close_cb_ = [this](int socket) { publisher_.remove(socket); };
}

MJPEGStreamer::~MJPEGStreamer()
{
    // The callbacks capture this, so both parts are stopped before they are cleared.
    stop();
    on_message_cb_ = nullptr;
    on_before_close_cb_ = nullptr;
}

void MJPEGStreamer::start(int port, int workerCount, const std::string& address)
{
    // A listener ended by a shutdown request or a failure is joined first.
    stop();
    gThrowOnPublish = false;
    // The publisher runs before the listener does, as add ignores a client while the publisher is
    // ended.
    publisher_.start(workerCount);
    net::Listener::Callbacks callbacks;
    callbacks.on_message = on_message_cb_;
    callbacks.on_before_close = on_before_close_cb_;
    callbacks.wants_write = [this](int socket) { return publisher_.wantsWrite(socket); };
    callbacks.on_writable = [this](int socket) { publisher_.resume(socket); };
    listener_.start(port, address, callbacks);

    const auto begin = std::chrono::steady_clock::now();
    while (!isRunning())
    {
        if (std::chrono::steady_clock::now() - begin > kStartLimit)
            throw std::runtime_error("took > 5 seconds to start jpeg stream");
        std::this_thread::sleep_for(kStartPoll);
    }
}

void MJPEGStreamer::publish(const std::string& path, const std::string& buffer)
{
    if (gThrowOnPublish)
        throw std::runtime_error("error in jpeg streamer");
    publisher_.publish(path, buffer);
}

void MJPEGStreamer::open(const std::string& path)
{
    publisher_.open(path);
}

size_t MJPEGStreamer::viewers(const std::string& path)
{
    return publisher_.viewers(path);
}

bool MJPEGStreamer::isRunning() const
{
    return publisher_.state() == utils::Runnable::RUNNING && listener_.state() == utils::Runnable::RUNNING;
}

void MJPEGStreamer::stop()
{
    // The publisher forgets its clients here; a remove that comes later for one of them finds
    // nothing and returns.
    publisher_.stop();
    listener_.stop();
}
} // namespace tessvan
