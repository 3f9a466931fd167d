#include "NIoStream.h"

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
} // namespace

NIoStream_Language::NIoStream_Language() : NWLanguageDefinition("NUtils", "NIoStream") {}

void NIoStream_Language::DefineText()
{
    SetText(EMPTY_ID, "Try to read into an empty IO stream.");
    SetText(OUT_OF_RANGE_ID, "Try to read outside the IO stream range.");
}

NIoStream::NIoStream()
    : NSemaphore("IoStream", 1, 1), NWLanguage(NWClassID("NUtils", "NIoStream")), mTerminator(0),
      mTerminatorEnabled(false), mGuard(0), mGuardEnabled(false), mLastByte(0)
{
    NIoStream_Language texts;
    texts.LoadText();
}

NIoStream::~NIoStream() = default;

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
    mBytes.push_back(byte);
    if (mTerminatorEnabled && byte == mTerminator && (!mGuardEnabled || mLastByte != mGuard))
    {
        SetChanged(nullptr);
        NotifyObservers(static_cast<void*>(this));
    }
    mLastByte = byte;
}

bool NIoStream::Holds(char byte) const
{
    return std::find(mBytes.begin(), mBytes.end(), byte) != mBytes.end();
}

void NIoStream::WriteBinaryString(const std::string& text)
{
    // A NUL inside the text would end it early on reading and shift every field
    // behind it, so the text is cut at its first NUL instead.
    for (const char byte : text)
    {
        if (byte == '\0')
            break;
        Write(byte);
    }
    Write('\0');
}

std::string NIoStream::ReadBinaryString()
{
    std::string text;
    for (;;)
    {
        const char byte = ReadByte();
        if (byte == '\0')
            return text;
        text.push_back(byte);
    }
}

void NIoStream::ToStringStream(std::istringstream* stream)
{
    stream->str(std::string(mBytes.begin(), mBytes.end()));
    stream->clear();
    mBytes.clear();
}

void NIoStream::WriteFlag(bool value)
{
    Write(value ? static_cast<char>(0xFF) : '\0');
}

void NIoStream::WriteInt32(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        Write(static_cast<char>((bits >> shift) & 0xFF));
}

void NIoStream::WriteDouble(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8)
        Write(static_cast<char>((bits >> shift) & 0xFF));
}

char NIoStream::ReadByte()
{
    const char byte = Front();
    mBytes.pop_front();
    return byte;
}

bool NIoStream::ReadFlag()
{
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
    return mBytes.empty();
}

std::size_t NIoStream::GetSize() const
{
    return mBytes.size();
}

char NIoStream::Front() const
{
    if (mBytes.empty())
        throw NWUtilsException(this, EMPTY_ID);
    return mBytes.front();
}

void NIoStream::PopFront()
{
    if (!mBytes.empty())
        mBytes.pop_front();
}
} // namespace NUtils
