#include "CheckedBinaryProtocol.h"

#include <thrift/protocol/TProtocolException.h>

#include <algorithm>
#include <utility>

namespace Kestova::Services::Connector
{

using apache::thrift::protocol::TProtocolException;
using apache::thrift::protocol::TType;
using Plain = apache::thrift::protocol::TBinaryProtocol;

CheckedBinaryProtocol::CheckedBinaryProtocol(std::shared_ptr<apache::thrift::transport::TTransport> transport,
                                             int32_t stringLimit, int32_t containerLimit)
    : Plain(std::move(transport), stringLimit, containerLimit, false, true)
{
}

void CheckedBinaryProtocol::CheckTypeBytes(uint32_t count)
{
    uint32_t available = 1;
    const uint8_t* bytes = trans_->borrow(nullptr, &available);
    if (bytes == nullptr)
        return;
    for (uint32_t i = 0; i < std::min(count, available); ++i)
        if (bytes[i] > apache::thrift::protocol::T_UTF16)
            throw TProtocolException(TProtocolException::INVALID_DATA,
                                     "Unknown type " + std::to_string(static_cast<int8_t>(bytes[i])));
}

uint32_t CheckedBinaryProtocol::readFieldBegin_virt(std::string& name, TType& fieldType, int16_t& fieldId)
{
    CheckTypeBytes(1);
    return Plain::readFieldBegin(name, fieldType, fieldId);
}

uint32_t CheckedBinaryProtocol::readMapBegin_virt(TType& keyType, TType& valType, uint32_t& size)
{
    CheckTypeBytes(2);
    return Plain::readMapBegin(keyType, valType, size);
}

uint32_t CheckedBinaryProtocol::readListBegin_virt(TType& elemType, uint32_t& size)
{
    CheckTypeBytes(1);
    return Plain::readListBegin(elemType, size);
}

uint32_t CheckedBinaryProtocol::readSetBegin_virt(TType& elemType, uint32_t& size)
{
    CheckTypeBytes(1);
    return Plain::readSetBegin(elemType, size);
}

uint32_t CheckedBinaryProtocol::skip_virt(TType type)
{
    return apache::thrift::protocol::skip(static_cast<apache::thrift::protocol::TProtocol&>(*this), type);
}

} // namespace Kestova::Services::Connector
