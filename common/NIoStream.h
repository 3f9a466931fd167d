#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "NObservable.h"
#include "NSemaphore.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NUtils
{
// Texts of the byte stream.
class NIoStream_Language : public NWLanguageDefinition
{
public:
    NIoStream_Language();
    void DefineText() override;
};

// Byte queue between a transport thread and the code that uses the transport,
// and the carrier of the binary form of serialisable objects.
//
// The stream takes no lock of its own: every user holds its lock (P/V of the
// semaphore "IoStream") around every access. The lock is not re-entrant, so
// observers woken by a terminator (which run with the appender's lock held)
// must not take it again.
//
// Appending the configured terminator notifies the observers, with the stream
// as data, unless the byte appended just before is the configured guard.
//
// A stream of bytes from outside has a limit, the most bytes that may wait in it
// (0, the default, sets none): the transports put received bytes in through
// PutIntoStream (NStreamTransfer.h), which refuses bytes that would pass it and drops
// the waiting ones, so that a peer that never ends its message cannot grow the stream
// beyond it. An empty stream keeps at most 64 KiB of the room it took.
//
// A transport thread that waits for bytes to send asks for the stream's wake-up
// handle: it is readable whenever bytes wait, so the thread can poll it beside
// its socket or line instead of sleeping. A user that waits for the transport
// to take everything asks for the drained handle: it is readable whenever no
// byte waits.
//
// Binary form: numbers little-endian, flags 0xFF/0x00, texts NUL-terminated.
// Reads fail with NWUtilsException "IO_STREAM_EMPTY" when the bytes run out and
// "IO_STREAM_OUT_OF_RANGE" for a flag byte other than 0x00 or 0xFF.
class NIoStream : public NObservable, public NSemaphore, public NWLanguage
{
public:
    NIoStream();
    // Discards the remaining bytes; observers are not told.
    virtual ~NIoStream();

    void SetTerminator(char terminator, bool enabled);
    void SetGuard(char guard, bool enabled);
    // The most bytes that may wait; 0 sets no limit.
    void SetLimit(std::size_t most) { mLimit = most; }
    std::size_t GetLimit() const { return mLimit; }
    // Whether that many more bytes may wait beside those waiting now.
    bool Fits(std::size_t more) const { return mLimit == 0 || (more <= mLimit && GetSize() <= mLimit - more); }

    void Write(char byte);
    // Appends the bytes in order, with the same terminator rule as byte-wise writes:
    // the observers are told at each terminator with the bytes up to it appended.
    void Write(const char* data, std::size_t size);
    // Moves at most capacity bytes from the front into the buffer; gives the number.
    std::size_t Read(char* buffer, std::size_t capacity);
    // The text's bytes up to its first NUL, then one NUL.
    void WriteBinaryString(const std::string& text);
    // The bytes up to the next NUL, which is consumed too.
    std::string ReadBinaryString();
    // Moves every byte into the string stream, replacing its content.
    void ToStringStream(std::istringstream* stream);

    void WriteFlag(bool value);
    void WriteInt32(int32_t value);
    void WriteDouble(double value);
    char ReadByte();
    bool ReadFlag();
    int32_t ReadInt32();
    double ReadDouble();

    // The queue as its users see it.
    bool IsEmpty() const;
    std::size_t GetSize() const;
    // Throws "IO_STREAM_EMPTY" on an empty queue.
    char Front() const;
    // Drops the front byte; nothing on an empty queue.
    void PopFront();
    // Drops every waiting byte and gives back their room; observers are not told.
    void Discard();
    // Whether the byte is waiting in the queue.
    bool Holds(char byte) const;
    // The position of the first waiting byte of that value from the front; the
    // size of the queue when none waits.
    std::size_t Find(char byte) const;
    // The byte appended last, whether or not it was taken since; 0 before the first.
    char GetLastByte() const { return mLastByte; }

    // A descriptor (eventfd) that polls readable while bytes wait; created on the
    // first call, owned by the stream. Called with the stream's lock held.
    int GetWakeUpHandle();
    // A descriptor (eventfd) that polls readable while no byte waits; created on
    // the first call, owned by the stream. Called with the stream's lock held.
    int GetDrainedHandle();

private:
    void Append(const char* data, std::size_t size);
    void Consume(std::size_t count);
    void RaiseWakeUp();
    void ClearWakeUpWhenEmpty();
    // Raises the drained handle when the queue is empty, clears it otherwise.
    void FollowDrained();

    // The waiting bytes are mBytes[mHead, mBytes.size()); consumed space at the front
    // is reclaimed once it outweighs the bytes still waiting.
    std::vector<char> mBytes;
    std::size_t mHead;
    std::size_t mLimit;
    int mWakeUp;
    bool mWakeUpRaised;
    int mDrained;
    bool mDrainedRaised;
    char mTerminator;
    bool mTerminatorEnabled;
    char mGuard;
    bool mGuardEnabled;
    char mLastByte;
};
} // namespace NUtils
