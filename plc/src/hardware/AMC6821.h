/*
 * Declares a fan controller on I2C: its register addresses, the steps that initialise, read and
 * write the chip, and the values these steps share with peers. The requested speed flows from the
 * setters to the write step, the tachometer and status values from the read step outwards.
 */
#pragma once

#include "data/DataValueInteger.h"
#include "data/DataValueString.h"
#include "i2c/I2cBus.h"
#include "i2c/I2cDevice.h"
#include "stateMachine/HardwareStateMachine.h"

#include <cstdint>
#include <memory>

// Fan controller run in software duty mode: the requested speed goes to the duty
// register, the tachometer and both status registers are published.
class AMC6821 : public HardwareStateMachine
{
public:
    static constexpr uint8_t ADDR_CONF_REG1 = 0x00;
    static constexpr uint8_t ADDR_CONF_REG2 = 0x01;
    static constexpr uint8_t ADDR_STATUS_REG1 = 0x02;
    static constexpr uint8_t ADDR_STATUS_REG2 = 0x03;
    // The configuration registers are not in one run: the third is at 0x3F, the fourth here, so no
    // address can be counted up from another.
    static constexpr uint8_t ADDR_CONF_REG4 = 0x04;
    static constexpr uint8_t ADDR_TEMP_DATA_LOW = 0x06;
    // The read step joins this byte with the next register into one 16-bit count.
    static constexpr uint8_t ADDR_TACH_DATA_LOW = 0x08;
    static constexpr uint8_t ADDR_TACH_DATA_HIGH = 0x09;
    static constexpr uint8_t ADDR_TEMP_DATA_LOCAL_HIGH = 0x0A;
    static constexpr uint8_t ADDR_TEMP_DATA_REMOTE_HIGH = 0x0B;
    static constexpr uint8_t ADDR_FAN_CHARACTERISTICS = 0x20;
    static constexpr uint8_t ADDR_FAN_DCY_LOW_TEMP = 0x21;
    static constexpr uint8_t ADDR_FAN_DCY = 0x22;
    static constexpr uint8_t ADDR_FAN_DCY_RAMP = 0x23;
    static constexpr uint8_t ADDR_FAN_LOCAL_TEMP_CTRL = 0x24;
    static constexpr uint8_t ADDR_FAN_REMOTE_TEMP_CTRL = 0x25;
    static constexpr uint8_t ADDR_DEVICE_ID = 0x3D;
    static constexpr uint8_t ADDR_COMPANY_ID = 0x3E;
    static constexpr uint8_t ADDR_CONF_REG3 = 0x3F;

    AMC6821(unsigned char devAddr, I2cBus* bus);

    void SetFanEnabled(bool enabled);
    void SetFanDisabled();
    int GetFanActualSpeed();
    int GetFanRequestedSpeed();

    void ExecuteHardwareInit() override;
    void ExecuteHardwareRead() override;
    void ExecuteHardwareWrite() override;

private:
    // Reads a register, clears then sets the given bits, writes it back.
    void ModifyRegister(uint8_t reg, uint8_t clear, uint8_t set);

    std::unique_ptr<I2cDevice> mI2cDevice;
    // A duty from 0 to 255, neither a percentage nor RPM. The write step clamps what it sends but
    // leaves an out-of-range value stored here.
    DataValueInteger mSpeedRequested;
    DataValueInteger mSpeedMonitorRpm;
    DataValueString mStatusReg1;
    DataValueString mStatusReg2;
};
