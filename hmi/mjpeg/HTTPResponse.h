#pragma once

#include <string>
#include <unordered_map>

namespace tessvan::net
{
struct HTTPResponse
{
    std::string version;
    int status_code = 200;
    std::string reason;
    std::unordered_map<std::string, std::string> headers;
    std::string body;

    // Status line, headers and body as HTTP bytes.
    std::string serialize() const;
};
} // namespace tessvan::net
