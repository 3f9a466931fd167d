#pragma once

#include <memory>

#include "NDcsIo.h"
#include "NSerialPort.h"

// A serial line as a link, on the device path of the environment's address.
class NDcsSerial : public NDcsIo
{
public:
    explicit NDcsSerial(const NDcsEnvironment& environment);
    ~NDcsSerial() override;

private:
    std::shared_ptr<NUtils::NSerialPort> mPort;
};
