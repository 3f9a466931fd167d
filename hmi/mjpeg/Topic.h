#pragma once

#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "ClientStream.h"

namespace tessvan::net
{
// One published path: its latest payload and the clients that stream it.
struct Topic
{
    // Shared with the workers sending it, so a new payload never waits for a send.
    std::shared_ptr<const std::string> payload;
    std::shared_mutex payload_mutex;
    std::unordered_map<int, std::shared_ptr<ClientStream>> clients;
    std::shared_mutex clients_mutex;
};
} // namespace tessvan::net
