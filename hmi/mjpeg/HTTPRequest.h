#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace tessvan::net
{
// One request as a client sends it: request line, header lines, body.
struct HTTPRequest
{
    // Requests are a request line and a few headers; the listener refuses a client
    // that sends more before its header block ends, instead of growing its buffer.
    static constexpr size_t kMaxBytes = 8192;

    enum class Parse
    {
        COMPLETE,   // the request line and the header block have arrived
        INCOMPLETE, // more bytes must come
        INVALID     // not an HTTP request
    };

    // Reads the text a client has sent so far.
    static Parse parse(const std::string& text, HTTPRequest& request);

    std::string method;
    std::string target;
    std::string version;
    std::unordered_map<std::string, std::string> headers;
    std::string body;
};
} // namespace tessvan::net
