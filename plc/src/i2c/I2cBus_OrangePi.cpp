/*
 * Carries out the bus transfers on one file descriptor of a Linux i2c-dev node. Connect opens it,
 * and each transfer calls SelectDevice before its own system call, turning a failure into an
 * I2cException. The selected address belongs to the descriptor and stays until the next selection,
 * so transfers from different threads must not interleave. A failed selection closes the node, and
 * later transfers report a bus that is not open until Connect is called again.
 */
#include "i2c/I2cBus_OrangePi.h"

#include "i2c/I2cException.h"

#include <linux/i2c-dev.h>
extern "C" {
#include <i2c/smbus.h>
}

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace
{
// The one chip whose raw writes are timed on standard output.
constexpr unsigned char kTimedWriteAddr = 0x0E;

// The steady clock is used because adjusting the system time does not disturb it.
double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

I2cBus_OrangePi::I2cBus_OrangePi(std::string i2cPath) : mI2cPath(std::move(i2cPath)) {}

I2cBus_OrangePi::~I2cBus_OrangePi()
{
    Close();
}

void I2cBus_OrangePi::Connect()
{
    if (IsConnected())
        return;
    std::printf("Opening I2c bus\n");
    mFd = open(mI2cPath.c_str(), O_RDWR | O_CLOEXEC);
    if (mFd < 0)
    {
        // The code is saved before printf, which may itself change errno. mFd stays negative, so a
        // later Connect tries again.
        const int error = errno;
        std::printf("Error\n");
        throw I2cException("Unable to open the i2c bus: " + mI2cPath + " return code = " + std::to_string(error));
    }
    std::printf("Done\n");
}

bool I2cBus_OrangePi::IsConnected() const
{
    return mFd >= 0;
}

// Resetting mFd makes a second call harmless, so the destructor does not close a descriptor that
// SelectDevice has already given up.
void I2cBus_OrangePi::Close()
{
    if (mFd >= 0)
        close(mFd);
    mFd = -1;
}

void I2cBus_OrangePi::SelectDevice(unsigned int devAddr)
{
    if (!IsConnected())
        throw I2cException(ERR_NOT_OPENED);
    if (ioctl(mFd, I2C_SLAVE, static_cast<long>(devAddr)) < 0)
    {
        // The next chip initialisation reopens the node; closing here keeps
        // every failed selection from leaking a descriptor.
        Close();
        throw I2cException("Unable to select the device id#" + std::to_string(devAddr));
    }
}

std::string I2cBus_OrangePi::Read(unsigned char devAddr, uint8_t size)
{
    SelectDevice(devAddr);
    // The local buffer holds 32 bytes while size can reach 255, so 33 or more is refused before
    // reading. The check follows the selection, so a closed bus is reported first.
    if (size > MAX_STRING_READ)
        throw I2cException(ERR_TOO_MANY_BYTES);
    unsigned char buffer[MAX_STRING_READ] = {};
    // A short read counts as a failure, so callers never get a partly filled string. Size 0, used
    // by ScanBus, yields an empty one.
    if (read(mFd, buffer, size) != static_cast<ssize_t>(size))
        throw I2cException(ERR_READ);
    return std::string(reinterpret_cast<const char*>(buffer), size);
}

// No size limit applies here; the caller's buffer must have room for size bytes.
void I2cBus_OrangePi::Read(unsigned char devAddr, unsigned char* buffer, size_t size)
{
    SelectDevice(devAddr);
    if (read(mFd, buffer, size) != static_cast<ssize_t>(size))
        throw I2cException(ERR_READ);
}

void I2cBus_OrangePi::Write(unsigned char devAddr, std::string bytes)
{
    SelectDevice(devAddr);
    if (write(mFd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw I2cException(ERR_WRITE);
}

void I2cBus_OrangePi::Write(unsigned char devAddr, const unsigned char* buffer, size_t size)
{
    // The clock starts before the selection, so the printed time includes it. A failed write is
    // printed for any chip, a successful one only for the timed address.
    const auto start = std::chrono::steady_clock::now();
    SelectDevice(devAddr);
    if (write(mFd, buffer, size) != static_cast<ssize_t>(size))
    {
        std::printf("ERROR to write on device 0x%02X duration: %f ms\n", devAddr, MillisecondsSince(start));
        throw I2cException(ERR_WRITE);
    }
    if (devAddr == kTimedWriteAddr)
        std::printf("Wrote to device 0x%02X duration: %f ms\n", devAddr, MillisecondsSince(start));
}

uint8_t I2cBus_OrangePi::ReadRegisterByte(unsigned char devAddr, uint8_t reg)
{
    SelectDevice(devAddr);
    i2c_smbus_data data{};
    // Failure is told by the return code, not by the data, since every byte value is a valid
    // register content.
    if (i2c_smbus_access(mFd, I2C_SMBUS_READ, reg, I2C_SMBUS_BYTE_DATA, &data) != 0)
        throw I2cException(ERR_READ_BYTE);
    return data.byte;
}

void I2cBus_OrangePi::WriteRegisterByte(unsigned char devAddr, uint8_t reg, uint8_t value)
{
    SelectDevice(devAddr);
    i2c_smbus_data data{};
    data.byte = value;
    if (i2c_smbus_access(mFd, I2C_SMBUS_WRITE, reg, I2C_SMBUS_BYTE_DATA, &data) != 0)
        throw I2cException(ERR_WRITE_BYTE);
}

// SMBus words travel low byte first: a chip sending 0x12 and then 0x34 gives 0x3412. For a chip
// that sends its high byte first, the caller has to swap the two.
uint16_t I2cBus_OrangePi::ReadRegisterWord(unsigned char devAddr, uint8_t reg)
{
    SelectDevice(devAddr);
    i2c_smbus_data data{};
    if (i2c_smbus_access(mFd, I2C_SMBUS_READ, reg, I2C_SMBUS_WORD_DATA, &data) != 0)
        throw I2cException(ERR_READ_WORD);
    return data.word;
}

void I2cBus_OrangePi::WriteRegisterWord(unsigned char devAddr, uint8_t reg, uint16_t value)
{
    SelectDevice(devAddr);
    i2c_smbus_data data{};
    // The low byte of value leaves first, matching ReadRegisterWord, so a word written and read
    // back keeps its byte order.
    data.word = value;
    if (i2c_smbus_access(mFd, I2C_SMBUS_WRITE, reg, I2C_SMBUS_WORD_DATA, &data) != 0)
        throw I2cException(ERR_WRITE_WORD);
}
