#include "ThriftBody.h"

#include "BodyWriters.h"

#include <thrift/protocol/TVirtualProtocol.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Kestova::Services::Connector
{
namespace
{
// The first room of a body: a large page's, or a value's, grown by doubling.
constexpr std::size_t kPageRoom = 64 * 1024;
constexpr std::size_t kValueRoom = 256;
} // namespace

namespace Body
{
using apache::thrift::protocol::TMessageType;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::protocol::TType;

// The binary protocol's bytes, written straight into the string that becomes
// the body. A write that the generated code makes through the protocol interface
// reaches it by one virtual call; one made by WriteBody is inline. Every field
// header makes room for itself and a value of fixed size, and every container
// header for all its elements of fixed size, so that a value itself never has to
// look; texts look for their own room. Its writes are forced inline: as calls,
// the two most frequent cost a third of a page.
class BodyWriter final : public apache::thrift::protocol::TVirtualProtocol<BodyWriter>
{
public:
    explicit BodyWriter(std::size_t room)
        : TVirtualProtocol<BodyWriter>(Transport()), mBytes(room, '\0'), mAt(mBytes.data()),
          mEnd(mBytes.data() + mBytes.size())
    {
    }

    std::string Take()
    {
        mBytes.resize(static_cast<std::size_t>(mAt - mBytes.data()));
        return std::move(mBytes);
    }

    uint32_t writeMessageBegin(const std::string& name, const TMessageType messageType, const int32_t seqid)
    {
        Room(4);
        writeI32(static_cast<int32_t>(VERSION_1 | static_cast<uint32_t>(messageType)));
        const uint32_t size = writeString(name);
        Room(4);
        return 4 + size + writeI32(seqid);
    }
    [[gnu::always_inline]] uint32_t writeMessageEnd() { return 0; }
    [[gnu::always_inline]] uint32_t writeStructBegin(const char*) { return 0; }
    [[gnu::always_inline]] uint32_t writeStructEnd() { return 0; }
    [[gnu::always_inline]] uint32_t writeFieldBegin(const char*, const TType fieldType, const int16_t fieldId)
    {
        Room(3 + kLargestValue);
        *mAt++ = static_cast<char>(fieldType);
        Put16(static_cast<uint16_t>(fieldId));
        return 3;
    }
    [[gnu::always_inline]] uint32_t writeFieldEnd() { return 0; }
    [[gnu::always_inline]] uint32_t writeFieldStop()
    {
        Room(1);
        *mAt++ = 0;
        return 1;
    }
    [[gnu::always_inline]] uint32_t writeMapBegin(const TType keyType, const TType valType, const uint32_t size)
    {
        Room(6 + static_cast<std::size_t>(size) * (Width(keyType) + Width(valType)));
        *mAt++ = static_cast<char>(keyType);
        *mAt++ = static_cast<char>(valType);
        Put32(size);
        return 6;
    }
    [[gnu::always_inline]] uint32_t writeMapEnd() { return 0; }
    [[gnu::always_inline]] uint32_t writeListBegin(const TType elemType, const uint32_t size)
    {
        Room(5 + static_cast<std::size_t>(size) * Width(elemType));
        *mAt++ = static_cast<char>(elemType);
        Put32(size);
        return 5;
    }
    [[gnu::always_inline]] uint32_t writeListEnd() { return 0; }
    [[gnu::always_inline]] uint32_t writeSetBegin(const TType elemType, const uint32_t size)
    {
        return writeListBegin(elemType, size);
    }
    [[gnu::always_inline]] uint32_t writeSetEnd() { return 0; }
    [[gnu::always_inline]] uint32_t writeBool(const bool value) { return writeByte(value ? 1 : 0); }
    [[gnu::always_inline]] uint32_t writeByte(const int8_t byte)
    {
        *mAt++ = static_cast<char>(byte);
        return 1;
    }
    [[gnu::always_inline]] uint32_t writeI16(const int16_t i16)
    {
        Put16(static_cast<uint16_t>(i16));
        return 2;
    }
    [[gnu::always_inline]] uint32_t writeI32(const int32_t i32)
    {
        Put32(static_cast<uint32_t>(i32));
        return 4;
    }
    [[gnu::always_inline]] uint32_t writeI64(const int64_t i64)
    {
        Put64(static_cast<uint64_t>(i64));
        return 8;
    }
    [[gnu::always_inline]] uint32_t writeDouble(const double dub)
    {
        uint64_t bits;
        std::memcpy(&bits, &dub, sizeof bits);
        Put64(bits);
        return 8;
    }
    [[gnu::always_inline]] uint32_t writeString(const std::string& str)
    {
        if (str.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            throw TProtocolException(TProtocolException::SIZE_LIMIT);
        Room(4 + str.size());
        Put32(static_cast<uint32_t>(str.size()));
        std::memcpy(mAt, str.data(), str.size());
        mAt += str.size();
        return 4 + static_cast<uint32_t>(str.size());
    }
    [[gnu::always_inline]] uint32_t writeBinary(const std::string& str) { return writeString(str); }

private:
    static constexpr int32_t VERSION_1 = static_cast<int32_t>(0x80010000);
    static constexpr std::size_t kLargestValue = 8;

    // The protocol interface wants a transport for its settings; nothing is
    // written to it. Never destroyed: a value's send thread may still encode
    // while the program's statics go.
    static std::shared_ptr<apache::thrift::transport::TTransport> Transport()
    {
        static const std::shared_ptr<apache::thrift::transport::TTransport>& transport =
            *new std::shared_ptr<apache::thrift::transport::TTransport>(
                std::make_shared<apache::thrift::transport::TMemoryBuffer>());
        return transport;
    }

    // The bytes a value of the type takes in a container, when it has a fixed size.
    static std::size_t Width(const TType type)
    {
        switch (type)
        {
        case apache::thrift::protocol::T_BOOL:
        case apache::thrift::protocol::T_BYTE:
            return 1;
        case apache::thrift::protocol::T_I16:
            return 2;
        case apache::thrift::protocol::T_I32:
            return 4;
        case apache::thrift::protocol::T_I64:
        case apache::thrift::protocol::T_DOUBLE:
            return 8;
        default:
            return 0;
        }
    }

    [[gnu::always_inline]] void Room(std::size_t bytes)
    {
        if (static_cast<std::size_t>(mEnd - mAt) < bytes)
            Grow(bytes);
    }

    // Outside the writes: it is rare and would make each of them larger.
    [[gnu::noinline]] void Grow(std::size_t bytes)
    {
        const std::size_t used = static_cast<std::size_t>(mAt - mBytes.data());
        mBytes.resize(std::max(2 * mBytes.size(), used + bytes));
        mAt = mBytes.data() + used;
        mEnd = mBytes.data() + mBytes.size();
    }

    [[gnu::always_inline]] void Put16(uint16_t value)
    {
        const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
        std::memcpy(mAt, bytes, 2);
        mAt += 2;
    }
    [[gnu::always_inline]] void Put32(uint32_t value)
    {
        const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24),
                                        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 8),
                                        static_cast<unsigned char>(value)};
        std::memcpy(mAt, bytes, 4);
        mAt += 4;
    }
    [[gnu::always_inline]] void Put64(uint64_t value)
    {
        Put32(static_cast<uint32_t>(value >> 32));
        Put32(static_cast<uint32_t>(value));
    }

    std::string mBytes;
    char* mAt;
    char* mEnd;
};
} // namespace Body

std::string EncodeBody(const apache::thrift::TBase& message)
{
    // Pages are the large bodies: their fields go through WriteBody, inline. No
    // page class writes itself other than a page does.
    if (const auto* page = dynamic_cast<const UxPage*>(&message))
    {
        Body::BodyWriter writer(kPageRoom);
        Body::WriteBody(*page, &writer);
        return writer.Take();
    }
    Body::BodyWriter writer(kValueRoom);
    message.write(&writer);
    return writer.Take();
}

} // namespace Kestova::Services::Connector
