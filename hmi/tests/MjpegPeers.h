#pragma once

// Clients of the MJPEG streamer, free of the test framework so benchmarks may use
// them: Python's http.client splitting the multipart stream (peer/mjpeg_client.py),
// a raw socket for byte-exact checks, headless Chromium for a page with an <img> on
// the stream, and JPEG pictures made with OpenCV.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "ChildProcess.h"

namespace hmitest
{
// A TCP port nobody listens on at the moment of the call.
inline int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    close(probe);
    return ntohs(address.sin_port);
}

// An IPv4 address of this machine that is not a loopback one, when it has one.
inline std::optional<std::string> OutsideAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<std::string> found;
    for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &address, text, sizeof text);
        found = text;
    }
    freeifaddrs(list);
    return found;
}

// A JPEG of one colour (BGR).
inline std::string SolidJpeg(int width, int height, const cv::Scalar& colour, int quality = 90)
{
    std::vector<uchar> bytes;
    cv::imencode(".jpg", cv::Mat(height, width, CV_8UC3, colour), bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    return std::string(bytes.begin(), bytes.end());
}

// What the Python client saw: status, response headers, the stored parts.
struct MjpegReply
{
    int status = 0;
    std::string reason;
    std::map<std::string, std::string> headers;
    std::vector<std::string> frames; // files holding the JPEG bytes of each part
    std::string error;
};

inline MjpegReply FetchMjpeg(int port, const std::string& path, int frames, const std::string& folder,
                             const std::string& method = "GET")
{
    vqxtest::ChildProcess client({"/usr/bin/python3", VQX_SOURCE_DIR "/hmi/tests/peer/mjpeg_client.py", "--port",
                                  std::to_string(port), "--path", path, "--method", method, "--frames",
                                  std::to_string(frames), "--out", folder},
                                 true);
    MjpegReply reply;
    for (;;)
    {
        const auto line = client.ReadLine(std::chrono::seconds(60));
        if (!line || *line == "done")
            break;
        std::vector<std::string> words(1);
        for (char c : *line)
        {
            if (c == '\t')
                words.emplace_back();
            else
                words.back() += c;
        }
        if (words[0] == "status" && words.size() >= 3)
        {
            reply.status = std::atoi(words[1].c_str());
            reply.reason = words[2];
        }
        else if (words[0] == "header" && words.size() >= 3)
            reply.headers[words[1]] = words[2];
        else if (words[0] == "frame" && words.size() >= 4)
            reply.frames.push_back(words[3]);
        else if (words[0] == "error")
            reply.error = *line;
    }
    client.Wait();
    return reply;
}

// A plain TCP client for byte-exact requests and replies.
class RawClient
{
public:
    // With a receive buffer size, the socket is made that small before it connects.
    explicit RawClient(int port, const std::string& host = "127.0.0.1", int receiveBuffer = 0)
    {
        mSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            setsockopt(mSocket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        mConnected = connect(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    ~RawClient() { close(mSocket); }

    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return mConnected; }

    // Sends the whole text; false once the server has closed the connection, or when
    // it took nothing for the time given.
    bool Send(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        for (size_t sent = 0; sent < text.size();)
        {
            pollfd writable{mSocket, POLLOUT, 0};
            if (poll(&writable, 1, static_cast<int>(limit.count())) <= 0)
                return false;
            const ssize_t count = send(mSocket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            sent += count > 0 ? static_cast<size_t>(count) : 0;
        }
        return true;
    }

    // Reads until the received text satisfies the condition, the peer closes or the
    // time is up; true when the condition holds.
    bool ReadUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done(mReceived) && !mClosed)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd readable{mSocket, POLLIN, 0};
            if (poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[65536];
            const ssize_t got = recv(mSocket, chunk, sizeof chunk, 0);
            if (got <= 0)
                mClosed = true;
            else
                mReceived.append(chunk, static_cast<size_t>(got));
        }
        return done(mReceived);
    }

    const std::string& ReadAtLeast(size_t bytes, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        ReadUntil([bytes](const std::string& text) { return text.size() >= bytes; }, limit);
        return mReceived;
    }

    // Everything until the peer closes (or the time is up).
    const std::string& ReadToEnd(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return ReadAtLeast(static_cast<size_t>(-1), limit);
    }

    bool Closed() const { return mClosed; }
    std::string& Received() { return mReceived; }

private:
    int mSocket = -1;
    bool mConnected = false;
    bool mClosed = false;
    std::string mReceived;
};

// Loads the page in headless Chromium and stores a screenshot of the window;
// false when Chromium is missing or fails.
inline bool ChromiumScreenshot(const std::string& page, const std::string& png, const std::string& profile, int width,
                               int height)
{
    if (access("/usr/bin/chromium", X_OK) != 0)
        return false;
    vqxtest::ChildProcess chromium({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                    "--disable-quic", "--no-first-run", "--disable-background-networking",
                                    "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                                    "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                    "--screenshot=" + png, "file://" + page});
    const auto status = chromium.WaitFor(std::chrono::seconds(120));
    return status && *status == 0 && access(png.c_str(), R_OK) == 0;
}
} // namespace hmitest
