#pragma once

#include <string>

namespace AMQP
{

// One message as it is published: the body and the properties this connector uses.
// An empty property is not sent.
struct Envelope
{
    std::string body;
    std::string appId;
    std::string contentType;
    std::string contentEncoding;
    std::string correlationId;
    std::string replyTo;
};

} // namespace AMQP
