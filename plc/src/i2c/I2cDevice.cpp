/*
 * Binds one chip address to a bus object so that callers need not pass the address with each
 * transfer. All reads, writes and register accesses go straight to the bus, and nothing is
 * buffered or retried here. The bus pointer is borrowed: it must be valid and outlive the device.
 */
#include "i2c/I2cDevice.h"

#include <cstdio>
#include <utility>

I2cDevice::I2cDevice(unsigned char devAddr, I2cBus* bus) : mDevAddr(devAddr), mI2cBus(bus) {}

void I2cDevice::Init()
{
    mI2cBus->Connect();
}

int I2cDevice::GetAddr() const
{
    return mDevAddr;
}

std::string I2cDevice::Read(uint8_t size)
{
    return mI2cBus->Read(mDevAddr, size);
}

void I2cDevice::Read(unsigned char* buffer, size_t size)
{
    mI2cBus->Read(mDevAddr, buffer, size);
}

void I2cDevice::Write(std::string bytes)
{
    mI2cBus->Write(mDevAddr, std::move(bytes));
}

void I2cDevice::Write(const unsigned char* buffer, size_t size)
{
    mI2cBus->Write(mDevAddr, buffer, size);
}

uint8_t I2cDevice::ReadRegisterByte(uint8_t reg)
{
    return mI2cBus->ReadRegisterByte(mDevAddr, reg);
}

void I2cDevice::WriteRegisterByte(uint8_t reg, uint8_t value)
{
    mI2cBus->WriteRegisterByte(mDevAddr, reg, value);
}

uint16_t I2cDevice::ReadRegisterWord(uint8_t reg)
{
    return mI2cBus->ReadRegisterWord(mDevAddr, reg);
}

void I2cDevice::WriteRegisterWord(uint8_t reg, uint16_t value)
{
    mI2cBus->WriteRegisterWord(mDevAddr, reg, value);
}

// The value is padded to two digits, so 10 gives "0x0a"; the text needs five bytes with its
// terminator.
std::string I2cDevice::IntToHex(unsigned char value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}
