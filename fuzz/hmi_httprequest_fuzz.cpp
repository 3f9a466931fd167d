// What a client of the MJPEG streamer sends: the request text as the listener has
// assembled it so far, read by the streamer's request parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "HTTPRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tessvan::net::HTTPRequest request;
    const auto state = tessvan::net::HTTPRequest::parse(text, request);
    if (state == tessvan::net::HTTPRequest::Parse::COMPLETE &&
        (request.method.empty() || request.target.empty() || request.version.compare(0, 5, "HTTP/") != 0 ||
         request.body.size() > text.size()))
        __builtin_trap();
    return 0;
}
