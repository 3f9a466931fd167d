#pragma once

namespace tessvan::utils
{
// Base of the streamer's parts: they own sockets and threads, which a copy would share.
class NonCopyable
{
public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

protected:
    NonCopyable() = default;
    virtual ~NonCopyable() = default;
};
} // namespace tessvan::utils
