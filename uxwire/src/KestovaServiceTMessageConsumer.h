#pragma once

#include "KestovaServiceMessageConsumer.h"
#include "ThriftBody.h"

#include <string>

namespace Kestova::Services::Connector
{

// A consumer that decodes every body as a T and hands it to ProcessTMessage. The
// message lives only for that call: an override copies what it keeps. A body that
// does not decode raises to the service, which reports it and drops the delivery.
template <class T>
class KestovaServiceTMessageConsumer : public KestovaServiceMessageConsumer
{
public:
    explicit KestovaServiceTMessageConsumer(const std::string& name) : KestovaServiceMessageConsumer(name) {}
    ~KestovaServiceTMessageConsumer() override = default;

    void ProcessMessage(std::string body) override
    {
        T message;
        DecodeBody(body, message);
        ProcessTMessage(&message);
    }

    virtual void ProcessTMessage(T* /*message*/) {}
};

} // namespace Kestova::Services::Connector
