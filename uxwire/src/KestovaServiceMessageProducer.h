#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace Kestova::Services::Connector
{

class KestovaServiceResponseProcessor;

// One outgoing message: its queue name, its body and, for a request, the correlation
// id under which the reply comes back into the reply slot.
class KestovaServiceMessageProducer
{
public:
    KestovaServiceMessageProducer(const std::string& name, const std::string& body, bool correlate);
    // Leaves the response processor, so that a late reply finds no producer.
    ~KestovaServiceMessageProducer();

    KestovaServiceMessageProducer(const KestovaServiceMessageProducer&) = delete;
    KestovaServiceMessageProducer& operator=(const KestovaServiceMessageProducer&) = delete;

    std::string GetName() const { return mName; }
    std::string GetMessageBody() const { return mBody; }
    std::string GetCorrelationId() const { return mCorrelationId; }
    bool HasCorrelationId() const { return !mCorrelationId.empty(); }
    bool IsCorrelationId(const std::string& id) const { return id == mCorrelationId; }

    // Called on the reader thread while the sender may be waiting.
    void SetResponse(const std::string& body);
    std::string GetResponse() const;
    // An empty reply body counts as no reply.
    bool HasResponse() const;
    // True at once without a correlation id; otherwise waits until the reply is there
    // or mTimeoutMs have passed, and tells whether it came.
    bool WaitForResponse();

    // A random version 4 UUID in its 36-character lower-case text form.
    static std::string newGUID();
    std::string GetFQN(const std::string& prefix) const;

protected:
    int64_t mTimeoutMs = 6000;
    std::string mName;
    std::string mCorrelationId;
    std::string mBody;
    std::string mResponse;
    bool mUseFQN = true;

private:
    friend class KestovaServiceResponseProcessor;

    // The processor that holds this producer until its reply comes; set by the
    // sending thread, which also destroys the producer. A producer never outlives the
    // service that sent it.
    KestovaServiceResponseProcessor* mTracker = nullptr;
    mutable std::mutex mResponseMutex;
    std::condition_variable mResponseArrived;
};

} // namespace Kestova::Services::Connector
