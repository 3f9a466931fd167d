#pragma once

#include <poll.h>

#include <cstddef>

#include "NIoStream.h"
#include "NSemaphoreLock.h"

namespace NUtils
{
// Moves at most capacity bytes from the front of the stream into the buffer under
// the stream's lock; gives the number moved.
inline std::size_t TakeFromStream(NIoStream& stream, char* buffer, std::size_t capacity)
{
    NSemaphoreLock lock(stream);
    return stream.Read(buffer, capacity);
}

// Appends the bytes under the stream's lock; the stream's terminator notifies its
// observers as each one passes. Bytes that would take the stream past its limit are
// refused, the waiting ones dropped with them, and the answer is false: what waits
// is the start of a message larger than any the stream's protocol allows.
inline bool PutIntoStream(NIoStream& stream, const char* data, std::size_t size)
{
    NSemaphoreLock lock(stream);
    if (!stream.Fits(size))
    {
        stream.Discard();
        return false;
    }
    stream.Write(data, size);
    return true;
}

// The number of bytes waiting, read under the stream's lock.
inline std::size_t WaitingBytes(const NIoStream& stream)
{
    NSemaphoreLock lock(stream);
    return stream.GetSize();
}

// Waits up to timeoutMs (less when a signal ends the wait early) until the
// transport has taken every waiting byte; true when none waits.
inline bool WaitForDrain(NIoStream& stream, int timeoutMs)
{
    int handle = -1;
    {
        NSemaphoreLock lock(stream);
        if (stream.IsEmpty())
            return true;
        handle = stream.GetDrainedHandle();
    }
    pollfd drained{handle, POLLIN, 0};
    poll(&drained, 1, timeoutMs);
    return WaitingBytes(stream) == 0;
}
} // namespace NUtils
