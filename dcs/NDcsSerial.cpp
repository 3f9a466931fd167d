/*
 * Opens a serial port on the link's own streams at construction: resume, open, then apply the
 * environment's line setting.
 */
#include "NDcsSerial.h"

#include <cstdio>

NDcsSerial::NDcsSerial(const NDcsEnvironment& environment)
    : NDcsIo(environment),
      mPort(std::make_shared<NUtils::NSerialPort>(mEnvironment.mAddress, mInputStream, mOutputStream))
{
    mPort->Resume();
    mPort->Open();
    mPort->SetPortSetting(mEnvironment.mSerialSetting);
}

NDcsSerial::~NDcsSerial()
{
    std::printf("~NDcsSerial\n");
}
