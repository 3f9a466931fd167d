/*
 * Matches replies to waiting producers through a map keyed by correlation id. A single mutex
 * covers adding, removing and delivering, so an entry found during delivery stays valid until its
 * producer has been given the body.
 */
#include "KestovaServiceResponseProcessor.h"

#include "KestovaServiceMessageProducer.h"

namespace Kestova::Services::Connector
{

KestovaServiceResponseProcessor::KestovaServiceResponseProcessor(const std::string& name)
    : KestovaServiceMessageConsumer(name)
{
    mUseFQN = false;
}

KestovaServiceResponseProcessor::~KestovaServiceResponseProcessor() = default;

void KestovaServiceResponseProcessor::AddMessage(KestovaServiceMessageProducer* producer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mWaitingProducers.emplace(producer->GetCorrelationId(), producer).second)
        producer->mTracker = this;
}

void KestovaServiceResponseProcessor::RemoveMessage(KestovaServiceMessageProducer* producer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto entry = mWaitingProducers.find(producer->GetCorrelationId());
    // The pointer check keeps a producer with a duplicate id from removing the entry of another.
    if (entry != mWaitingProducers.end() && entry->second == producer)
        mWaitingProducers.erase(entry);
}

void KestovaServiceResponseProcessor::ProcessMessage(std::string /*body*/) {}

void KestovaServiceResponseProcessor::ProcesseMessageResponse(std::string body, std::string correlationId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto entry = mWaitingProducers.find(correlationId);
    if (entry == mWaitingProducers.end())
        return;
    entry->second->SetResponse(body);
    // Erasing makes the first reply final: a second one with the same id finds no entry.
    mWaitingProducers.erase(entry);
}

void KestovaServiceResponseProcessor::SetName(const std::string& name)
{
    mName = name;
}

} // namespace Kestova::Services::Connector
