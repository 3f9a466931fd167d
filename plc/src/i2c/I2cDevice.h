#pragma once

#include "i2c/I2cBus.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One chip's handle on the bus: forwards every transfer with the chip's address.
// It never opens the bus by itself; Init does.
class I2cDevice
{
public:
    I2cDevice(unsigned char devAddr, I2cBus* bus);
    virtual ~I2cDevice() = default;

    void Init();
    int GetAddr() const;

    std::string Read(uint8_t size);
    void Read(unsigned char* buffer, size_t size);
    void Write(std::string bytes);
    void Write(const unsigned char* buffer, size_t size);
    uint8_t ReadRegisterByte(uint8_t reg);
    void WriteRegisterByte(uint8_t reg, uint8_t value);
    uint16_t ReadRegisterWord(uint8_t reg);
    void WriteRegisterWord(uint8_t reg, uint16_t value);

    // "0x" and two lower-case hexadecimal digits: part of every chip's topic.
    static std::string IntToHex(unsigned char value);

private:
    uint8_t mDevAddr;
    I2cBus* mI2cBus;
};
