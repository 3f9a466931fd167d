/*
 * The constructor prints and flushes the text, so the trace appears once per constructed error;
 * copies made while it is thrown print nothing.
 */
#include "KestovaServiceException.h"

#include <cstdio>

namespace Kestova::Services::Connector
{

KestovaServiceException::KestovaServiceException(ERROR_ID errorId, const std::string& message)
    : mErrorId(errorId), mMessage(message)
{
    std::printf("KestovaServiceException %s\n", mMessage.c_str());
    std::fflush(stdout);
}

const char* KestovaServiceException::what() const noexcept
{
    return mMessage.c_str();
}

} // namespace Kestova::Services::Connector
