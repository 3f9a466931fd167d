#pragma once

#include <exception>
#include <string>

namespace Kestova::Services::Connector
{

// The one error type of the connector library. Raising one leaves a trace line on
// standard output even when the catcher discards it, since the connector keeps no
// log of its own.
class KestovaServiceException : public std::exception
{
public:
    enum ERROR_ID
    {
        NOT_CONNECTED = 0,
        CONNECTION_FAILED = 1,
        OPERATION_FAILED = 2
    };

    KestovaServiceException(ERROR_ID errorId, const std::string& message);

    const char* what() const noexcept override;

    ERROR_ID mErrorId;
    std::string mMessage;
};

} // namespace Kestova::Services::Connector
