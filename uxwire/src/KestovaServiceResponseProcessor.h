#pragma once

#include "KestovaServiceMessageConsumer.h"

#include <map>
#include <mutex>
#include <string>

namespace Kestova::Services::Connector
{

class KestovaServiceMessageProducer;

// The service's consumer of its own reply queue: hands each reply to the producer
// that waits under the reply's correlation id.
class KestovaServiceResponseProcessor : public KestovaServiceMessageConsumer
{
public:
    // The name is the broker-generated reply queue, used without prefix.
    explicit KestovaServiceResponseProcessor(const std::string& name);
    ~KestovaServiceResponseProcessor() override;

    // Keeps an existing entry with the same id.
    void AddMessage(KestovaServiceMessageProducer* producer);
    void RemoveMessage(KestovaServiceMessageProducer* producer);
    void ProcessMessage(std::string body) override;
    // A reply whose id has no waiting producer (never sent, answered, or given up) is
    // ignored.
    void ProcesseMessageResponse(std::string body, std::string correlationId) override;

    // The broker names a new reply queue on every connection.
    void SetName(const std::string& name);

private:
    std::map<std::string, KestovaServiceMessageProducer*> mWaitingProducers;
    std::mutex mMutex;
};

} // namespace Kestova::Services::Connector
