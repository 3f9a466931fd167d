/*
 * Splits the text a client has sent so far into request line, header lines and body. Parsing keeps
 * no state between calls, so the caller passes the whole text again whenever more has arrived.
 * Until the blank line that ends the header block is there, the request is left untouched; after
 * an invalid one it may be partly filled.
 */
#include "HTTPRequest.h"

namespace tessvan::net
{
namespace
{
// Refuses blanks, control characters and bytes from 127 up. An empty text fails too, so two blanks
// between method and target make the request invalid.
bool isToken(const std::string& text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
    {
        if (c <= ' ' || c >= 127)
            return false;
    }
    return true;
}
} // namespace

HTTPRequest::Parse HTTPRequest::parse(const std::string& text, HTTPRequest& request)
{
    const size_t headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return Parse::INCOMPLETE;

    const size_t lineEnd = text.find("\r\n");
    const std::string line = text.substr(0, lineEnd);
    const size_t firstBlank = line.find(' ');
    const size_t secondBlank = firstBlank == std::string::npos ? std::string::npos : line.find(' ', firstBlank + 1);
    if (secondBlank == std::string::npos)
        return Parse::INVALID;
    request.method = line.substr(0, firstBlank);
    request.target = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    // Takes the rest of the line, so a third blank ends up in the version and fails the token
    // check below.
    request.version = line.substr(secondBlank + 1);
    if (!isToken(request.method) || !isToken(request.target) || request.version.compare(0, 5, "HTTP/") != 0 ||
        !isToken(request.version))
        return Parse::INVALID;

    request.headers.clear();
    size_t at = lineEnd + 2;
    // The last header line ends at headEnd, hence the + 2. For "GET / HTTP/1.1" without headers,
    // lineEnd and headEnd are both 14, so at starts at 16 and the loop is skipped.
    while (at < headEnd + 2)
    {
        const size_t end = text.find("\r\n", at);
        const std::string header = text.substr(at, end - at);
        const size_t colon = header.find(':');
        if (colon == std::string::npos || colon == 0)
            return Parse::INVALID;
        const size_t valueStart = header.find_first_not_of(' ', colon + 1);
        // A repeated name keeps its last value, and names are stored in the case they were sent
        // in.
        request.headers[header.substr(0, colon)] =
            valueStart == std::string::npos ? std::string() : header.substr(valueStart);
        at = end + 2;
    }
    // Whatever has arrived by now; no Content-Length is consulted, so a complete result speaks for
    // the head alone.
    request.body = text.substr(headEnd + 4);
    return Parse::COMPLETE;
}
} // namespace tessvan::net
