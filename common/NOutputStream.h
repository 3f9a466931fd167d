#pragma once

#include "NIoStream.h"

namespace NUtils
{
// Bytes the stream's user wrote for the transport to send; shared by both.
class NOutputStream : public NIoStream
{
public:
    NOutputStream();
    ~NOutputStream() override;
};
} // namespace NUtils
