#pragma once

#include <thrift/protocol/TBinaryProtocol.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Kestova::Services::Connector
{

// The binary protocol reading received bodies. A field, list, set or map announces
// its type in one byte that the plain protocol stores in a TType as it comes; a byte
// outside the type numbers is no value of that type. Such a byte is refused here
// (TProtocolException INVALID_DATA, as skipping an unknown type would) before the
// plain protocol reads it. Everything else is read by the plain protocol.
class CheckedBinaryProtocol : public apache::thrift::protocol::TBinaryProtocol
{
public:
    CheckedBinaryProtocol(std::shared_ptr<apache::thrift::transport::TTransport> transport, int32_t stringLimit,
                          int32_t containerLimit);

    uint32_t readFieldBegin_virt(std::string& name, apache::thrift::protocol::TType& fieldType,
                                 int16_t& fieldId) override;
    uint32_t readMapBegin_virt(apache::thrift::protocol::TType& keyType, apache::thrift::protocol::TType& valType,
                               uint32_t& size) override;
    uint32_t readListBegin_virt(apache::thrift::protocol::TType& elemType, uint32_t& size) override;
    uint32_t readSetBegin_virt(apache::thrift::protocol::TType& elemType, uint32_t& size) override;
    // Skips through the checked reads above; the plain protocol's skip calls its own.
    uint32_t skip_virt(apache::thrift::protocol::TType type) override;

private:
    // Checks the next count type bytes that the transport holds; bytes it does not
    // hold yet are left to the plain protocol, which finds the body cut short.
    void CheckTypeBytes(uint32_t count);
};

} // namespace Kestova::Services::Connector
