/*
 * Finds the chips on a bus by probing one address after another through the virtual transfers. An
 * I2cException from a probe means only that it got no answer, so a bus that is not open yields an
 * empty list instead of an error.
 */
#include "i2c/I2cBus.h"

#include "i2c/I2cDevice.h"
#include "i2c/I2cException.h"

#include <chrono>
#include <syslog.h>
#include <thread>

std::vector<unsigned char> I2cBus::ScanBus(unsigned char startAddr, unsigned char endAddr)
{
    const int step = startAddr <= endAddr ? 1 : -1;
    std::vector<unsigned char> found;
    syslog(LOG_DEBUG, "I2C scan started");
    // The end test sits after the probe, so the end address is included and equal bounds probe
    // once. From 0x10 to 0x0E the step is -1 and the order is 0x10, 0x0F, 0x0E.
    for (int addr = startAddr;; addr += step)
    {
        const auto address = static_cast<unsigned char>(addr);
        // A pause before each probe gives a slow chip time to release the bus.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        try
        {
            Read(address, 0);
            found.push_back(address);
            syslog(LOG_DEBUG, "Detected (reading) = %s\r\n", I2cDevice::IntToHex(address).c_str());
        }
        catch (const I2cException&)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            try
            {
                // The empty std::string selects the string overload and sends no data bytes to the
                // chip.
                Write(address, std::string());
                found.push_back(address);
                syslog(LOG_DEBUG, "Detected (writing) = %s\r\n", I2cDevice::IntToHex(address).c_str());
            }
            catch (const I2cException&)
            {
                // Nothing answers at this address.
            }
        }
        if (addr == endAddr)
            break;
    }
    syslog(LOG_DEBUG, "I2C scan ended");
    return found;
}
