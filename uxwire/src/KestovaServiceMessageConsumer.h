#pragma once

#include <string>

namespace Kestova::Services::Connector
{

// The receiver of one queue. The service calls it on its reader thread, one
// delivery at a time; a consumer that blocks holds up every later delivery.
class KestovaServiceMessageConsumer
{
public:
    explicit KestovaServiceMessageConsumer(const std::string& name);
    virtual ~KestovaServiceMessageConsumer();

    virtual void ProcessMessage(std::string body) = 0;
    // A reply (correlation id, no reply-to) on this consumer's queue.
    virtual void ProcesseMessageResponse(std::string body, std::string correlationId);

    std::string GetName() const { return mName; }
    // Once set, the response answers every later request that asks for a reply.
    void SetResponse(const std::string& body);
    bool HasResponse() const { return mHasResponse; }
    std::string GetResponse() const { return mResponse; }
    std::string GetFQN(const std::string& prefix) const;

protected:
    std::string mName;
    std::string mResponse;
    bool mHasResponse = false;
    bool mUseFQN = true;
};

} // namespace Kestova::Services::Connector
