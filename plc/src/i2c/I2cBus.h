#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The one I2C bus of the machine's boards, as the chip drivers see it through
// their I2cDevice. Every failure is an I2cException carrying one of the texts
// below, whatever stands behind the interface, so that the state machines
// report the same errors for a real and a simulated bus.
class I2cBus
{
public:
    static constexpr const char* ERR_NOT_OPENED = "I2C bus not opened.";
    static constexpr const char* ERR_TOO_MANY_BYTES = "Reading too many bytes";
    static constexpr const char* ERR_READ = "Unable to read from the device";
    static constexpr const char* ERR_WRITE = "Unable to write to the device";
    static constexpr const char* ERR_READ_BYTE = "Unable to read a register byte.";
    static constexpr const char* ERR_WRITE_BYTE = "Unable to write a byte to a i2c register.";
    static constexpr const char* ERR_READ_WORD = "Unable to read a register word.";
    static constexpr const char* ERR_WRITE_WORD = "Unable to write a word to a i2c register.";
    // The longest string read one transfer may ask for.
    static constexpr size_t MAX_STRING_READ = 32;

    virtual ~I2cBus() = default;

    virtual void Connect() = 0;
    virtual bool IsConnected() const = 0;
    virtual std::string Read(unsigned char devAddr, uint8_t size) = 0;
    virtual void Read(unsigned char devAddr, unsigned char* buffer, size_t size) = 0;
    virtual void Write(unsigned char devAddr, std::string bytes) = 0;
    virtual void Write(unsigned char devAddr, const unsigned char* buffer, size_t size) = 0;
    virtual uint8_t ReadRegisterByte(unsigned char devAddr, uint8_t reg) = 0;
    virtual void WriteRegisterByte(unsigned char devAddr, uint8_t reg, uint8_t value) = 0;
    virtual uint16_t ReadRegisterWord(unsigned char devAddr, uint8_t reg) = 0;
    virtual void WriteRegisterWord(unsigned char devAddr, uint8_t reg, uint16_t value) = 0;

    // Probes every address from start to end, both included and in that
    // direction, with a zero-length read and, when that fails, a zero-length
    // write; returns the addresses that answered, in scan order. The probes go
    // through the virtual transfers, so every bus scans the same way.
    virtual std::vector<unsigned char> ScanBus(unsigned char startAddr, unsigned char endAddr);
};
