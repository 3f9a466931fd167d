#include "ClientStream.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdio>

namespace tessvan::net
{
namespace
{
const std::string kBoundary = "tessvanmjpegstreamer";
} // namespace

ClientStream::ClientStream(int socket, std::string path) : socket_(socket), path_(std::move(path)) {}

std::string ClientStream::frameHeader(size_t payloadLength)
{
    std::string header;
    writeFrameHeader(header, payloadLength);
    return header;
}

void ClientStream::writeFrameHeader(std::string& header, size_t payloadLength)
{
    char length[24];
    std::snprintf(length, sizeof length, "%zu", payloadLength);
    header.assign("--");
    header.append(kBoundary)
        .append("\r\nContent-Type: image/jpeg\r\nContent-Length: ")
        .append(length)
        .append("\r\n\r\n");
}

void ClientStream::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    payload_.reset();
    has_rest_ = false;
}

void ClientStream::sendFrame(const std::shared_ptr<const std::string>& payload, int waitMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || payload == nullptr)
        return;
    // A client that has not taken the last frame yet misses this one; it gets the
    // newest when it catches up.
    if (has_rest_ && !flush(waitMs))
        return;
    // Written over the header before, so a steady stream allocates nothing here.
    writeFrameHeader(header_, payload->size());
    payload_ = payload;
    offset_ = 0;
    has_rest_ = true;
    if (!flush(waitMs) && offset_ == 0)
    {
        // Nothing of it went out: dropped whole, the stream stays as it was.
        payload_.reset();
        has_rest_ = false;
    }
}

void ClientStream::sendRest()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!closed_ && has_rest_)
        flush(0);
}

bool ClientStream::flush(int waitMs)
{
    const size_t total = header_.size() + payload_->size();
    while (offset_ < total)
    {
        pollfd writable{socket_, POLLOUT, 0};
        if (poll(&writable, 1, waitMs) <= 0 || (writable.revents & POLLOUT) == 0)
            return false;
        iovec parts[2];
        int count = 0;
        if (offset_ < header_.size())
        {
            parts[count++] = {const_cast<char*>(header_.data()) + offset_, header_.size() - offset_};
            parts[count++] = {const_cast<char*>(payload_->data()), payload_->size()};
        }
        else
        {
            const size_t at = offset_ - header_.size();
            parts[count++] = {const_cast<char*>(payload_->data()) + at, payload_->size() - at};
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<size_t>(count);
        const ssize_t sent = sendmsg(socket_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return false;
            // The connection is broken; the listener sees it and closes it.
            closed_ = true;
            payload_.reset();
            has_rest_ = false;
            return true;
        }
        offset_ += static_cast<size_t>(sent);
        waitMs = 0;
    }
    payload_.reset();
    has_rest_ = false;
    return true;
}
} // namespace tessvan::net
