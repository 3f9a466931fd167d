#pragma once

#include "KestovaServiceMessageProducer.h"
#include "ThriftBody.h"

#include <thrift/TBase.h>

#include <string>

namespace Kestova::Services::Connector
{

// Messages always go to the default exchange; the type is taken for the callers'
// sake and not used.
enum EXCHANGE_TYPE
{
    EXCHANGE_DEFAULT = 0
};

// A producer whose body is the binary encoding of one message struct T, taken when
// it is built: the caller may change or free its struct right after.
template <class T>
class KestovaServiceTMessageProducer : public KestovaServiceMessageProducer
{
public:
    KestovaServiceTMessageProducer(const std::string& name, apache::thrift::TBase* message, bool correlate,
                                   EXCHANGE_TYPE /*exchangeType*/)
        : KestovaServiceMessageProducer(name, std::string(), correlate)
    {
        mBody = EncodeBody(*message);
    }

    virtual ~KestovaServiceTMessageProducer() = default;

    // The reply decoded as a T; an empty or cut reply raises "No more data to read.".
    T GetTResponse()
    {
        T response;
        DecodeBody(GetResponse(), response);
        return response;
    }
};

} // namespace Kestova::Services::Connector
