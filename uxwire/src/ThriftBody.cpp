#include "ThriftBody.h"

namespace Kestova::Services::Connector
{

std::string EncodeBody(const apache::thrift::TBase& message)
{
    // The protocol typed on the memory buffer writes straight into it; the plain
    // protocol goes through the transport's virtual calls for every field, which
    // doubles the cost of a large page.
    using apache::thrift::transport::TMemoryBuffer;
    auto buffer = std::make_shared<TMemoryBuffer>();
    apache::thrift::protocol::TBinaryProtocolT<TMemoryBuffer> protocol(buffer);
    message.write(&protocol);
    return buffer->getBufferAsString();
}

} // namespace Kestova::Services::Connector
