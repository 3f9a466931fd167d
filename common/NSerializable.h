#pragma once

#include <memory>

namespace NUtils
{
class NOutputStream;
class NInputStream;

// An object with a binary form, appended to an output stream and consumed from
// an input stream. Callers hold the stream's lock around both operations.
class NSerializable
{
public:
    virtual ~NSerializable();
    virtual void WriteObject(std::shared_ptr<NOutputStream> stream) = 0;
    virtual void ReadObject(std::shared_ptr<NInputStream> stream) = 0;
};
} // namespace NUtils
