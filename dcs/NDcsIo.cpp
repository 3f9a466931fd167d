#include "NDcsIo.h"

NDcsIo::NDcsIo(const NDcsEnvironment& environment)
    : mEnvironment(environment), mInputStream(std::make_shared<NUtils::NInputStream>()),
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
