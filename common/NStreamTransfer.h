#pragma once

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
// observers as each one passes.
inline void PutIntoStream(NIoStream& stream, const char* data, std::size_t size)
{
    NSemaphoreLock lock(stream);
    stream.Write(data, size);
}

// The number of bytes waiting, read under the stream's lock.
inline std::size_t WaitingBytes(const NIoStream& stream)
{
    NSemaphoreLock lock(stream);
    return stream.GetSize();
}
} // namespace NUtils
