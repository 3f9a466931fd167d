/*
 * Makes payloads whose deleter hands the string back to a small pool instead of freeing it.
 */
#include "Topic.h"

namespace tessvan::net
{
Topic::Topic() : spares(std::make_shared<Spares>())
{
    // Room for the full pool up front, so the push_back in the deleter need not allocate.
    spares->buffers.reserve(Spares::kMost);
}

std::shared_ptr<const std::string> Topic::makePayload(const std::string& bytes)
{
    std::unique_ptr<std::string> buffer;
    {
        std::lock_guard<std::mutex> lock(spares->mutex);
        if (!spares->buffers.empty())
        {
            buffer = std::move(spares->buffers.back());
            spares->buffers.pop_back();
        }
    }
    if (buffer == nullptr)
        buffer = std::make_unique<std::string>();
    buffer->assign(bytes);
    std::shared_ptr<Spares> home = spares;
    return std::shared_ptr<const std::string>(buffer.release(), [home](const std::string* used) {
        // Declared before the lock and so destroyed after it: a surplus buffer is freed with the
        // mutex already released.
        std::unique_ptr<std::string> owned(const_cast<std::string*>(used));
        std::lock_guard<std::mutex> lock(home->mutex);
        if (home->buffers.size() < Spares::kMost)
            home->buffers.push_back(std::move(owned));
    });
}
} // namespace tessvan::net
