/*
 * Gives each link its own copy of the settings and a pair of shared streams, the input one
 * bounded. Links override the virtual methods where they differ; by default a link counts as
 * connected.
 */
#include "NDcsIo.h"

std::shared_ptr<NUtils::NInputStream> NDcsIo::NewInputStream()
{
    auto stream = std::make_shared<NUtils::NInputStream>();
    stream->SetLimit(MAX_MESSAGE_BYTES);
    return stream;
}

NDcsIo::NDcsIo(const NDcsEnvironment& environment)
    : mEnvironment(environment), mInputStream(NewInputStream()),
      mOutputStream(std::make_shared<NUtils::NOutputStream>())
{
}

NDcsIo::~NDcsIo() = default;

void NDcsIo::Read(const std::string&) {}

bool NDcsIo::HasConnection() const
{
    return true;
}

std::shared_ptr<NUtils::NInputStream> NDcsIo::GetInputStream()
{
    return mInputStream;
}

std::shared_ptr<NUtils::NOutputStream> NDcsIo::GetOutputStream()
{
    return mOutputStream;
}
