#pragma once

// Message bodies are one struct in the Thrift binary protocol: no envelope, no length.

#include "CheckedBinaryProtocol.h"

#include <thrift/TBase.h>
#include <thrift/TConfiguration.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Kestova::Services::Connector
{

// Limits for bodies that come from outside. Without them a few bytes announcing a
// 2 GB string or a list of a billion structs make the decoder allocate that much
// before it finds the body too short. Panel values and pages are far smaller. The
// service's channels drop a delivery with a larger body before they keep any of it.
constexpr int32_t kMaxBodyBytes = 16 * 1024 * 1024;
constexpr int32_t kMaxStringBytes = kMaxBodyBytes;
constexpr int32_t kMaxContainerElements = 65536;

std::string EncodeBody(const apache::thrift::TBase& message);

// Decodes a received body into message, reading it in place. Raises the Thrift
// errors: TTransportException "No more data to read." for a body cut short,
// TProtocolException for invalid data (also a type byte that names no type), a missing
// required field or a size past the limits above.
template <class T>
void DecodeBody(const std::string& body, T& message)
{
    using namespace apache::thrift;
    if (body.size() > static_cast<size_t>(kMaxBodyBytes))
        throw protocol::TProtocolException(protocol::TProtocolException::SIZE_LIMIT,
                                           "Message body of " + std::to_string(body.size()) +
                                               " bytes exceeds the limit of " + std::to_string(kMaxBodyBytes));
    auto config = std::make_shared<TConfiguration>(kMaxBodyBytes, kMaxBodyBytes);
    auto buffer = std::make_shared<transport::TMemoryBuffer>(reinterpret_cast<uint8_t*>(const_cast<char*>(body.data())),
                                                             static_cast<uint32_t>(body.size()),
                                                             transport::TMemoryBuffer::OBSERVE, config);
    CheckedBinaryProtocol protocol(buffer, kMaxStringBytes, kMaxContainerElements);
    message.read(&protocol);
}

} // namespace Kestova::Services::Connector
