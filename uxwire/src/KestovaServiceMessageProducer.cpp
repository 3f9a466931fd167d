/*
 * Carries a request and its reply between two threads: the sender waits on a condition variable,
 * and SetResponse fills the slot under the same mutex and wakes it. Registration with a response
 * processor links the two until the reply arrives or the producer is destroyed.
 */
#include "KestovaServiceMessageProducer.h"

#include "KestovaServiceResponseProcessor.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <chrono>

namespace Kestova::Services::Connector
{

KestovaServiceMessageProducer::KestovaServiceMessageProducer(const std::string& name, const std::string& body,
                                                             bool correlate)
    : mName(name), mCorrelationId(correlate ? newGUID() : std::string()), mBody(body)
{
}

KestovaServiceMessageProducer::~KestovaServiceMessageProducer()
{
    // RemoveMessage takes the processor's lock, which is also held while a reply is delivered, so
    // destruction waits for a delivery in progress instead of freeing the producer under it.
    if (mTracker != nullptr)
        mTracker->RemoveMessage(this);
}

void KestovaServiceMessageProducer::SetResponse(const std::string& body)
{
    {
        std::lock_guard<std::mutex> lock(mResponseMutex);
        mResponse = body;
    }
    mResponseArrived.notify_all();
}

std::string KestovaServiceMessageProducer::GetResponse() const
{
    std::lock_guard<std::mutex> lock(mResponseMutex);
    return mResponse;
}

bool KestovaServiceMessageProducer::HasResponse() const
{
    std::lock_guard<std::mutex> lock(mResponseMutex);
    return !mResponse.empty();
}

bool KestovaServiceMessageProducer::WaitForResponse()
{
    if (!HasCorrelationId())
        return true;
    std::unique_lock<std::mutex> lock(mResponseMutex);
    // The predicate is checked before sleeping, so a reply that came before this call returns true
    // at once.
    return mResponseArrived.wait_for(lock, std::chrono::milliseconds(mTimeoutMs),
                                     [this] { return !mResponse.empty(); });
}

std::string KestovaServiceMessageProducer::newGUID()
{
    // One generator per thread: it seeds itself from the operating system's random
    // source once instead of on every id.
    thread_local boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}

std::string KestovaServiceMessageProducer::GetFQN(const std::string& prefix) const
{
    return mUseFQN ? prefix + "." + mName : mName;
}

} // namespace Kestova::Services::Connector
