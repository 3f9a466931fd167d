/*
 * Supplies the base behaviour of a queue receiver: replies are ignored unless a subclass overrides
 * the handler.
 */
#include "KestovaServiceMessageConsumer.h"

namespace Kestova::Services::Connector
{

KestovaServiceMessageConsumer::KestovaServiceMessageConsumer(const std::string& name) : mName(name) {}

KestovaServiceMessageConsumer::~KestovaServiceMessageConsumer() = default;

void KestovaServiceMessageConsumer::ProcesseMessageResponse(std::string /*body*/, std::string /*correlationId*/) {}

void KestovaServiceMessageConsumer::SetResponse(const std::string& body)
{
    mResponse = body;
    // A separate flag, so that an empty body still counts as a response.
    mHasResponse = true;
}

std::string KestovaServiceMessageConsumer::GetFQN(const std::string& prefix) const
{
    return mUseFQN ? prefix + "." + mName : mName;
}

} // namespace Kestova::Services::Connector
