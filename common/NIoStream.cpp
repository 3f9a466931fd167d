/*
 * Keeps a byte queue in one vector whose unread part runs from mHead to the end. The writers go
 * through Write to Append, and the readers take bytes away through Consume; these two also keep a
 * pair of optional event handles in step with whether the stream holds bytes. Write additionally
 * notifies observers after a terminator byte, unless the guard byte stands directly before it. The
 * methods here take no lock of their own, so callers sharing a stream between threads must hold
 * one.
 */
#include "NIoStream.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "NWClassID.h"
#include "NWUtilsException.h"

namespace NUtils
{
namespace
{
const char* const EMPTY_ID = "IO_STREAM_EMPTY";
const char* const OUT_OF_RANGE_ID = "IO_STREAM_OUT_OF_RANGE";
// An empty stream keeps this much room for the next bytes and gives back the rest:
// a large message once received should not hold its memory for the stream's life.
constexpr std::size_t KEPT_ROOM = 64 * 1024;
} // namespace

NIoStream_Language::NIoStream_Language() : NWLanguageDefinition("NUtils", "NIoStream") {}

void NIoStream_Language::DefineText()
{
    SetText(EMPTY_ID, "Try to read into an empty IO stream.");
    SetText(OUT_OF_RANGE_ID, "Try to read outside the IO stream range.");
}

NIoStream::NIoStream()
    : NSemaphore("IoStream", 1, 1), NWLanguage(NWClassID("NUtils", "NIoStream")), mHead(0), mLimit(0), mWakeUp(-1),
      mWakeUpRaised(false), mDrained(-1), mDrainedRaised(false), mTerminator(0), mTerminatorEnabled(false), mGuard(0),
      mGuardEnabled(false), mLastByte(0)
{
    NIoStream_Language texts;
    texts.LoadText();
}

NIoStream::~NIoStream()
{
    // The stream owns both handles, so a descriptor obtained from it must not be used after its
    // destruction. A value of -1 means the handle was never created.
    if (mWakeUp >= 0)
        close(mWakeUp);
    if (mDrained >= 0)
        close(mDrained);
}

void NIoStream::SetTerminator(char terminator, bool enabled)
{
    mTerminator = terminator;
    mTerminatorEnabled = enabled;
}

void NIoStream::SetGuard(char guard, bool enabled)
{
    mGuard = guard;
    mGuardEnabled = enabled;
}

void NIoStream::Write(char byte)
{
    Write(&byte, 1);
}

void NIoStream::Write(const char* data, std::size_t size)
{
    if (size == 0)
        return;
    std::size_t done = 0;
    while (done < size)
    {
        // With the terminator ";" the data "ab;cd" is appended as "ab;", observers are notified,
        // and then "cd" is appended without a notification.
        const char* terminator =
            mTerminatorEnabled ? static_cast<const char*>(std::memchr(data + done, mTerminator, size - done)) : nullptr;
        if (terminator == nullptr)
        {
            Append(data + done, size - done);
            break;
        }
        // Observers see the stream with the terminator appended and nothing after it.
        const std::size_t at = static_cast<std::size_t>(terminator - data);
        Append(data + done, at + 1 - done);
        // A terminator at the very start of the data is judged by the last byte of the previous
        // Write. That byte is kept in mLastByte because the buffer may already have been read
        // empty by then.
        const char before = at > 0 ? data[at - 1] : mLastByte;
        done = at + 1;
        if (!mGuardEnabled || before != mGuard)
        {
            SetChanged(nullptr);
            NotifyObservers(static_cast<void*>(this));
        }
    }
    mLastByte = data[size - 1];
}

void NIoStream::Append(const char* data, std::size_t size)
{
    // size() still counts the consumed bytes before mHead, so this asks whether the vector would
    // have to grow as it stands.
    if (mBytes.size() + size > mBytes.capacity())
    {
        // The room of consumed bytes is used before the stream grows.
        if (mHead > 0)
        {
            mBytes.erase(mBytes.begin(), mBytes.begin() + static_cast<std::ptrdiff_t>(mHead));
            mHead = 0;
        }
        // Growth by doubling could take nearly twice the limit for bytes within it.
        const std::size_t needed = mBytes.size() + size;
        // With a limit of 100, a capacity of 60 and 70 bytes needed, doubling would ask for 120,
        // so 100 is reserved. The limit only shapes the growth here: bytes beyond it are still
        // appended.
        if (mLimit != 0 && needed > mBytes.capacity() && needed <= mLimit)
            mBytes.reserve(std::min(std::max(needed, 2 * mBytes.capacity()), mLimit));
    }
    // The data must not point into mBytes, since the erase and the growth above move its content.
    mBytes.insert(mBytes.end(), data, data + size);
    RaiseWakeUp();
    FollowDrained();
}

std::size_t NIoStream::Read(char* buffer, std::size_t capacity)
{
    const std::size_t count = std::min(capacity, GetSize());
    if (count > 0)
        std::memcpy(buffer, mBytes.data() + mHead, count);
    Consume(count);
    return count;
}

void NIoStream::Consume(std::size_t count)
{
    mHead += count;
    // A count beyond the unread bytes simply empties the stream.
    if (mHead >= mBytes.size())
    {
        mBytes.clear();
        if (mBytes.capacity() > KEPT_ROOM)
            mBytes.shrink_to_fit();
        mHead = 0;
    }
    else if (mHead >= 4096 && mHead * 2 >= mBytes.size())
    {
        // Moving the rest forward waits until at least half of the buffer is consumed, so a move
        // never copies more bytes than were consumed before it. At 10000 bytes with mHead at 5000,
        // 5000 bytes move; small reads in between cost only the addition.
        mBytes.erase(mBytes.begin(), mBytes.begin() + static_cast<std::ptrdiff_t>(mHead));
        mHead = 0;
    }
    ClearWakeUpWhenEmpty();
    FollowDrained();
}

int NIoStream::GetWakeUpHandle()
{
    if (mWakeUp < 0)
    {
        mWakeUp = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        mWakeUpRaised = false;
        // Bytes that arrived before the handle existed must raise it now, or a waiter would sleep
        // although there is something to read.
        if (!IsEmpty())
            RaiseWakeUp();
    }
    return mWakeUp;
}

int NIoStream::GetDrainedHandle()
{
    if (mDrained < 0)
    {
        mDrained = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        mDrainedRaised = false;
        FollowDrained();
    }
    return mDrained;
}

void NIoStream::FollowDrained()
{
    // The handle should be readable exactly while the stream is empty, so nothing is to be done
    // when the flag already equals IsEmpty().
    if (mDrained < 0 || mDrainedRaised == IsEmpty())
        return;
    if (mDrainedRaised)
    {
        // Reading resets the event counter to 0, which makes the handle unreadable again.
        eventfd_t ignored = 0;
        eventfd_read(mDrained, &ignored);
        mDrainedRaised = false;
        return;
    }
    mDrainedRaised = eventfd_write(mDrained, 1) == 0;
}

void NIoStream::RaiseWakeUp()
{
    if (mWakeUp < 0 || mWakeUpRaised)
        return;
    // The flag is set only when the write succeeded, so a failed one is tried again at the next
    // Append. While it is set, further bytes cost no system call.
    mWakeUpRaised = eventfd_write(mWakeUp, 1) == 0;
}

void NIoStream::ClearWakeUpWhenEmpty()
{
    if (mWakeUp < 0 || !mWakeUpRaised || !IsEmpty())
        return;
    eventfd_t ignored = 0;
    eventfd_read(mWakeUp, &ignored);
    mWakeUpRaised = false;
}

bool NIoStream::Holds(char byte) const
{
    return Find(byte) < GetSize();
}

std::size_t NIoStream::Find(char byte) const
{
    const char* first = mBytes.data() + mHead;
    // An empty vector may have a null data pointer, which memchr must not be given. The result
    // counts from the first unread byte, and GetSize() stands for "not found", which Holds relies
    // on.
    const void* found = IsEmpty() ? nullptr : std::memchr(first, byte, GetSize());
    return found == nullptr ? GetSize() : static_cast<std::size_t>(static_cast<const char*>(found) - first);
}

void NIoStream::WriteBinaryString(const std::string& text)
{
    // A NUL inside the text would end it early on reading and shift every field
    // behind it, so the text is cut at its first NUL instead.
    Write(text.c_str(), std::strlen(text.c_str()) + 1);
}

std::string NIoStream::ReadBinaryString()
{
    const char* first = mBytes.data() + mHead;
    const void* end = IsEmpty() ? nullptr : std::memchr(first, '\0', GetSize());
    if (end == nullptr)
    {
        // Like a byte-wise read, a text without its end consumes what there is.
        Consume(GetSize());
        throw NWUtilsException(this, EMPTY_ID);
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(end) - first);
    // The text is copied out before Consume, which may move or release the bytes that first points
    // to. The extra 1 in the next step removes the closing NUL.
    std::string text(first, length);
    Consume(length + 1);
    return text;
}

void NIoStream::ToStringStream(std::istringstream* stream)
{
    stream->str(std::string(mBytes.begin() + static_cast<std::ptrdiff_t>(mHead), mBytes.end()));
    // str() replaces the text but keeps the state flags; without clear() a string stream once read
    // to its end would refuse the new text.
    stream->clear();
    Consume(GetSize());
}

void NIoStream::WriteFlag(bool value)
{
    Write(value ? static_cast<char>(0xFF) : '\0');
}

void NIoStream::WriteInt32(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    char bytes[4];
    // The low byte goes first whatever the machine's byte order: 258 is written as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    Write(bytes, sizeof bytes);
}

void NIoStream::WriteDouble(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    Write(bytes, sizeof bytes);
}

char NIoStream::ReadByte()
{
    // Front throws on an empty stream before anything is consumed. The multi-byte readers call
    // this per byte, so when one of them runs out of data the bytes it already took are gone.
    const char byte = Front();
    Consume(1);
    return byte;
}

bool NIoStream::ReadFlag()
{
    // The byte is consumed even when it is neither 00 nor FF and the call throws.
    const unsigned char byte = static_cast<unsigned char>(ReadByte());
    if (byte == 0x00)
        return false;
    if (byte == 0xFF)
        return true;
    throw NWUtilsException(this, OUT_OF_RANGE_ID);
}

int32_t NIoStream::ReadInt32()
{
    uint32_t bits = 0;
    for (int shift = 0; shift < 32; shift += 8)
        bits |= static_cast<uint32_t>(static_cast<unsigned char>(ReadByte())) << shift;
    return static_cast<int32_t>(bits);
}

double NIoStream::ReadDouble()
{
    uint64_t bits = 0;
    for (int shift = 0; shift < 64; shift += 8)
        bits |= static_cast<uint64_t>(static_cast<unsigned char>(ReadByte())) << shift;
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool NIoStream::IsEmpty() const
{
    return mHead == mBytes.size();
}

std::size_t NIoStream::GetSize() const
{
    return mBytes.size() - mHead;
}

char NIoStream::Front() const
{
    if (IsEmpty())
        throw NWUtilsException(this, EMPTY_ID);
    return mBytes[mHead];
}

void NIoStream::PopFront()
{
    if (!IsEmpty())
        Consume(1);
}

void NIoStream::Discard()
{
    Consume(GetSize());
    // Consume may keep up to KEPT_ROOM of capacity; the swap gives back all of it. Consume runs
    // first so that the event handles follow the change to empty.
    std::vector<char>().swap(mBytes);
}
} // namespace NUtils
