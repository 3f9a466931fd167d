#pragma once

#include "i2c/I2cBus.h"

#include <string>

// The bus on a Linux i2c-dev node: every transfer first selects the chip's
// address on the descriptor, then reads, writes or runs one SMBus transaction.
class I2cBus_OrangePi : public I2cBus
{
public:
    explicit I2cBus_OrangePi(std::string i2cPath);
    ~I2cBus_OrangePi() override;

    I2cBus_OrangePi(const I2cBus_OrangePi&) = delete;
    I2cBus_OrangePi& operator=(const I2cBus_OrangePi&) = delete;

    void Connect() override;
    bool IsConnected() const override;
    std::string Read(unsigned char devAddr, uint8_t size) override;
    void Read(unsigned char devAddr, unsigned char* buffer, size_t size) override;
    void Write(unsigned char devAddr, std::string bytes) override;
    void Write(unsigned char devAddr, const unsigned char* buffer, size_t size) override;
    uint8_t ReadRegisterByte(unsigned char devAddr, uint8_t reg) override;
    void WriteRegisterByte(unsigned char devAddr, uint8_t reg, uint8_t value) override;
    uint16_t ReadRegisterWord(unsigned char devAddr, uint8_t reg) override;
    void WriteRegisterWord(unsigned char devAddr, uint8_t reg, uint16_t value) override;

private:
    void SelectDevice(unsigned int devAddr);
    void Close();

    std::string mI2cPath;
    int mFd = -1;
};
