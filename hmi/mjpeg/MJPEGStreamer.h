#pragma once

#include <functional>
#include <string>

#include "Listener.h"
#include "NonCopyable.h"
#include "OnMessageCallbackResponse.h"
#include "Publisher.h"

namespace tessvan
{
// A small HTTP server that answers a GET of a published path with an endless
// multipart/x-mixed-replace response, one JPEG per part (boundary
// "tessvanmjpegstreamer"). The owner hands each finished JPEG to publish; every
// client of the path receives the latest one.
class MJPEGStreamer : public utils::NonCopyable
{
public:
    // Every interface of the machine, as the panel's browser may run elsewhere.
    static constexpr const char* kDefaultAddress = "0.0.0.0";

    MJPEGStreamer();
    ~MJPEGStreamer() override;

    // Starts the workers and the listener on the address and port and returns once
    // both run; throws std::runtime_error "took > 5 seconds to start jpeg stream"
    // otherwise. A streamer that has stopped (or was shut down) may start again.
    void start(int port, int workerCount, const std::string& address = kDefaultAddress);
    // Throws "error in jpeg streamer" while a listener of the process has failed.
    void publish(const std::string& path, const std::string& buffer);
    // Lets clients ask for the path before its first publish: they get the stream
    // headers at once and the frames as they are published.
    void open(const std::string& path);
    // The clients streaming the path: an owner that codes its frames itself codes
    // them only while someone watches.
    size_t viewers(const std::string& path);
    bool isRunning() const;
    void stop();

private:
    net::Listener listener_;
    net::Publisher publisher_;
    // Honoured only from this machine: any client could stop the stream otherwise.
    std::string shutdown_target_;
    std::function<net::OnMessageCallbackResponse(int, const std::string&)> on_message_cb_;
    std::function<void(int)> on_before_close_cb_;
};
} // namespace tessvan
