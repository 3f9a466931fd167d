// Helpers for the schema tests: encode and decode messages with the binary
// protocol, write hand-made encodings, and look into encoded bytes field by field.
#pragma once

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace wire
{

using Bytes = std::vector<uint8_t>;
using apache::thrift::protocol::TProtocol;
using apache::thrift::protocol::TType;

inline std::shared_ptr<apache::thrift::transport::TMemoryBuffer> buffer(const Bytes& bytes = {})
{
    auto buf = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    if (!bytes.empty())
        buf->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return buf;
}

inline Bytes contents(apache::thrift::transport::TMemoryBuffer& buf)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    buf.getBuffer(&data, &size);
    return Bytes(data, data + size);
}

template <class T>
Bytes encode(const T& msg)
{
    auto buf = buffer();
    apache::thrift::protocol::TBinaryProtocol proto(buf);
    msg.write(&proto);
    return contents(*buf);
}

// Reads bytes into msg (which is not reset first); returns the bytes left unread.
template <class T>
uint32_t decodeInto(const Bytes& bytes, T& msg)
{
    auto buf = buffer(bytes);
    apache::thrift::protocol::TBinaryProtocol proto(buf);
    msg.read(&proto);
    return buf->available_read();
}

template <class T>
T decode(const Bytes& bytes)
{
    T msg;
    decodeInto(bytes, msg);
    return msg;
}

// Bytes written by hand through the protocol calls, for encodings our own
// classes never produce.
// The number an enum field holds, read as the bytes it is stored in: a number
// without a name in the schema is no value of the C++ enum, so the field must not
// be read as one outside the generated code.
template <class Enum>
int rawNumber(const Enum& field)
{
    int number = 0;
    std::memcpy(&number, &field, sizeof number);
    return number;
}

inline Bytes craft(const std::function<void(TProtocol&)>& body)
{
    auto buf = buffer();
    apache::thrift::protocol::TBinaryProtocol proto(buf);
    body(proto);
    return contents(*buf);
}

// "0B 00 01" -> bytes.
inline Bytes hex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text)
    {
        if (c == ' ')
            continue;
        digits += c;
        if (digits.size() == 2)
        {
            out.push_back(static_cast<uint8_t>(std::stoi(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return out;
}

inline std::string toHex(const Bytes& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i)
            out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

struct Field
{
    int16_t id;
    TType type;
    Bytes value; // the encoded value alone: for a struct, the nested struct's bytes
};

// Splits the encoding of one struct into its top-level fields.
inline std::vector<Field> fields(const Bytes& structBytes)
{
    auto buf = buffer(structBytes);
    apache::thrift::protocol::TBinaryProtocol proto(buf);
    std::vector<Field> out;
    std::string name;
    proto.readStructBegin(name);
    for (;;)
    {
        TType type;
        int16_t id;
        proto.readFieldBegin(name, type, id);
        if (type == apache::thrift::protocol::T_STOP)
            break;
        uint8_t* start = nullptr;
        uint32_t before = 0;
        buf->getBuffer(&start, &before);
        proto.skip(type);
        uint32_t length = before - buf->available_read();
        out.push_back({id, type, Bytes(start, start + length)});
        proto.readFieldEnd();
    }
    proto.readStructEnd();
    return out;
}

inline const char* typeName(TType type)
{
    using namespace apache::thrift::protocol;
    switch (type)
    {
    case T_BOOL:
        return "bool";
    case T_BYTE:
        return "byte";
    case T_I16:
        return "i16";
    case T_I32:
        return "i32";
    case T_I64:
        return "i64";
    case T_DOUBLE:
        return "double";
    case T_STRING:
        return "string";
    case T_STRUCT:
        return "struct";
    case T_LIST:
        return "list";
    default:
        return "other";
    }
}

// The field headers of a struct encoding, as "1:i32 2:struct".
inline std::string layout(const Bytes& structBytes)
{
    std::string out;
    for (const Field& f : fields(structBytes))
    {
        if (!out.empty())
            out += ' ';
        out += std::to_string(f.id) + ':' + typeName(f.type);
    }
    return out;
}

// The encoded value of one top-level field; empty when the field is absent.
inline Bytes field(const Bytes& structBytes, int16_t id)
{
    for (Field& f : fields(structBytes))
        if (f.id == id)
            return f.value;
    return {};
}

// Writes a struct encoding again from its fields, so a test can drop or
// change single fields of otherwise valid bytes.
inline Bytes rebuild(const std::vector<Field>& parts)
{
    Bytes out;
    for (const Field& f : parts)
    {
        out.push_back(static_cast<uint8_t>(f.type));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(f.id) >> 8));
        out.push_back(static_cast<uint8_t>(f.id & 0xFF));
        out.insert(out.end(), f.value.begin(), f.value.end());
    }
    out.push_back(0);
    return out;
}

inline Bytes withoutField(const Bytes& structBytes, int16_t id)
{
    std::vector<Field> kept;
    for (Field& f : fields(structBytes))
        if (f.id != id)
            kept.push_back(f);
    return rebuild(kept);
}

// Replaces a field by one with the same id carrying an i32 (or, for an i32
// field, a string), i.e. a wire type the reader does not expect.
inline Bytes withWrongType(const Bytes& structBytes, int16_t id)
{
    std::vector<Field> parts = fields(structBytes);
    for (Field& f : parts)
    {
        if (f.id != id)
            continue;
        if (f.type == apache::thrift::protocol::T_I32)
        {
            f.type = apache::thrift::protocol::T_STRING;
            f.value = {0, 0, 0, 1, 'x'};
        }
        else
        {
            f.type = apache::thrift::protocol::T_I32;
            f.value = {0, 0, 0, 7};
        }
    }
    return rebuild(parts);
}

// Drops field id of the struct reached through the struct fields of path.
inline Bytes withoutNestedField(const Bytes& structBytes, const std::vector<int16_t>& path, int16_t id)
{
    if (path.empty())
        return withoutField(structBytes, id);
    std::vector<Field> parts = fields(structBytes);
    for (Field& f : parts)
        if (f.id == path.front())
            f.value = withoutNestedField(f.value, std::vector<int16_t>(path.begin() + 1, path.end()), id);
    return rebuild(parts);
}

// The encoded value of a list of structs.
inline Bytes listOf(const std::vector<Bytes>& elements)
{
    const auto count = static_cast<uint32_t>(elements.size());
    Bytes out{static_cast<uint8_t>(apache::thrift::protocol::T_STRUCT), static_cast<uint8_t>(count >> 24),
              static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    for (const Bytes& e : elements)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

template <class T>
std::string printed(const T& msg)
{
    std::ostringstream out;
    msg.printTo(out);
    return out.str();
}

} // namespace wire
