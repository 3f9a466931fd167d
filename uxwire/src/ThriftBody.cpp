#include "ThriftBody.h"

namespace Kestova::Services::Connector
{

std::string EncodeBody(const apache::thrift::TBase& message)
{
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    apache::thrift::protocol::TBinaryProtocol protocol(buffer);
    message.write(&protocol);
    return buffer->getBufferAsString();
}

} // namespace Kestova::Services::Connector
