// Received message bodies: what the panel service (or anyone on the broker) sends
// to our consumers and as replies, decoded with the connector's limits. What
// decodes is encoded again by the connector, which must give the bytes of the
// message's own write.

#include "ThriftBody.h"

#include <Pages_types.h>
#include <UxServerCommand_types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{

template <class T>
void Decode(const std::string& body)
{
    T message;
    try
    {
        Kestova::Services::Connector::DecodeBody(body, message);
    }
    catch (const apache::thrift::TException&)
    {
        // A body that does not decode is refused; anything else is a fault.
        return;
    }
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    apache::thrift::protocol::TBinaryProtocol protocol(buffer);
    message.write(&protocol);
    if (Kestova::Services::Connector::EncodeBody(message) != buffer->getBufferAsString())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    Decode<UxGetSetValue>(body);
    Decode<UxHeartbeat>(body);
    Decode<UxPage>(body);
    return 0;
}
