#pragma once

#include "NIoStream.h"

namespace NUtils
{
// Received bytes that the stream's user reads; shared by transport and user.
class NInputStream : public NIoStream
{
public:
    NInputStream();
    ~NInputStream() override;
};
} // namespace NUtils
