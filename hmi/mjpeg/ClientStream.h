#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace tessvan::net
{
// One connection that streams one path. Queued sends name this object, never a
// socket number: once the connection is closed its object drops what is still
// queued for it, and a later connection that gets the same number has an object
// of its own.
//
// A frame the socket takes only in part keeps its rest here; the rest goes out
// before any newer frame starts, so the multipart stream is never cut.
class ClientStream
{
public:
    ClientStream(int socket, std::string path);

    ClientStream(const ClientStream&) = delete;
    ClientStream& operator=(const ClientStream&) = delete;

    const std::string& path() const { return path_; }

    // Finishes the frame under way, then starts the payload as a new frame; waits
    // at most waitMs for the socket each time. A frame the socket is not ready for
    // is dropped whole.
    void sendFrame(const std::shared_ptr<const std::string>& payload, int waitMs);
    // Sends what the socket takes of the frame under way.
    void sendRest();
    bool hasRest() const { return has_rest_; }
    // After this nothing more is sent; the caller closes the socket afterwards.
    void close();

    static std::string frameHeader(size_t payloadLength);
    static void writeFrameHeader(std::string& header, size_t payloadLength);

    // Frames queued for this client and not yet taken by a worker.
    std::atomic<int> pending{0};
    // A send of the rest is queued.
    std::atomic<bool> rest_queued{false};

private:
    // True when nothing of the frame under way is left.
    bool flush(int waitMs);

    std::mutex mutex_;
    const int socket_;
    const std::string path_;
    bool closed_ = false;
    std::string header_;
    std::shared_ptr<const std::string> payload_;
    size_t offset_ = 0;
    std::atomic<bool> has_rest_{false};
};
} // namespace tessvan::net
