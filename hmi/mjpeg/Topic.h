#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ClientStream.h"

namespace tessvan::net
{
// One published path: its latest payload and the clients that stream it.
struct Topic
{
    // Buffers of earlier payloads that no send holds any more. A payload comes
    // back here when its last holder lets it go (under the lock, so the next
    // publish writes it only after every send of it has finished); a steady
    // stream of frames of about one size thus writes into the same few buffers.
    struct Spares
    {
        static constexpr size_t kMost = 4;
        std::mutex mutex;
        std::vector<std::unique_ptr<std::string>> buffers;
    };

    Topic();

    // A payload holding the bytes, in a spare buffer when there is one.
    std::shared_ptr<const std::string> makePayload(const std::string& bytes);

    // Shared with the workers sending it, so a new payload never waits for a send.
    std::shared_ptr<const std::string> payload;
    std::shared_mutex payload_mutex;
    std::unordered_map<int, std::shared_ptr<ClientStream>> clients;
    std::shared_mutex clients_mutex;
    // Shared with the payloads, which may outlive the topic.
    const std::shared_ptr<Spares> spares;
};
} // namespace tessvan::net
