#pragma once

#include "AmqpEnvelope.h"

#include <string>

namespace AMQP
{

// One delivery: the envelope as the publisher sent it and where the broker took it.
struct Message : Envelope
{
    std::string exchange;
    std::string routingKey;
};

} // namespace AMQP
