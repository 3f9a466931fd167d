/*
 * Joins status line, headers and body into one text; headers come in the map's unspecified order,
 * none added.
 */
#include "HTTPResponse.h"

namespace tessvan::net
{
std::string HTTPResponse::serialize() const
{
    std::string text = version + " " + std::to_string(status_code) + " " + reason + "\r\n";
    for (const auto& header : headers)
        text += header.first + ": " + header.second + "\r\n";
    text += "\r\n";
    text += body;
    return text;
}
} // namespace tessvan::net
