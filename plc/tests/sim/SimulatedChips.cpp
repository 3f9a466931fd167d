/*
 * Models bus chips in memory, so that code talking to them can be tested without hardware. Chips
 * with numbered registers define their own byte access, while the converters and the PCF8575
 * define raw access, where the position of a byte gives its meaning. Tests act as the outside
 * world through the pin and input setters, and reads combine those levels with what was written to
 * the chip.
 */
#include "SimulatedChips.h"

namespace vqxsim
{

uint8_t SimulatedChip::ReadByte(uint8_t reg)
{
    return mRegisters[reg];
}

void SimulatedChip::WriteByte(uint8_t reg, uint8_t value)
{
    mRegisters[reg] = value;
}

uint16_t SimulatedChip::ReadWord(uint8_t reg)
{
    // Low byte first: 0x34 in reg and 0x12 in the next register give 0x1234. After register 0xFF
    // the cast wraps to 0.
    return static_cast<uint16_t>(ReadByte(reg) | (ReadByte(static_cast<uint8_t>(reg + 1)) << 8));
}

void SimulatedChip::WriteWord(uint8_t reg, uint16_t value)
{
    WriteByte(reg, static_cast<uint8_t>(value & 0xFF));
    WriteByte(static_cast<uint8_t>(reg + 1), static_cast<uint8_t>(value >> 8));
}

std::string SimulatedChip::ReadRaw(size_t size)
{
    std::string bytes;
    // Starts at the pointer left by the last raw access and moves it on, so consecutive reads
    // continue through the registers.
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(ReadByte(mPointer++));
    return bytes;
}

void SimulatedChip::WriteRaw(const std::string& bytes)
{
    if (bytes.empty())
        return;
    // The first byte selects the register and the rest is data: 02 10 20 puts 0x10 in register 2
    // and 0x20 in register 3. A single byte only moves the pointer, ready for a read.
    mPointer = static_cast<uint8_t>(bytes[0]);
    for (size_t i = 1; i < bytes.size(); ++i)
        WriteByte(mPointer++, static_cast<uint8_t>(bytes[i]));
}

int SimulatedChip::Peek(int reg)
{
    return ReadByte(static_cast<uint8_t>(reg));
}

void SimulatedChip::Poke(uint8_t reg, uint8_t value)
{
    // Bypasses WriteByte, so effects tied to a write, such as a latch update, do not happen.
    mRegisters[reg] = value;
}

SimulatedPca9557::SimulatedPca9557()
{
    // Power-up values: outputs low, inputs 4 to 7 inverted, every pin an input.
    mRegisters[1] = 0x00;
    mRegisters[2] = 0xF0;
    mRegisters[3] = 0xFF;
}

uint8_t SimulatedPca9557::ReadByte(uint8_t reg)
{
    if (reg != 0)
        return mRegisters[reg & 3];
    const uint8_t inputs = mRegisters[3];
    // Input pins show the outside level and output pins the output register; the polarity register
    // then flips the result. After power-up, with all pins held low outside, this reads 0xF0.
    const uint8_t levels = static_cast<uint8_t>((mExternal & inputs) | (mRegisters[1] & ~inputs));
    return static_cast<uint8_t>(levels ^ mRegisters[2]);
}

void SimulatedPca9557::WriteByte(uint8_t reg, uint8_t value)
{
    // Register 0 only reflects the pins, so writes to it are dropped.
    if ((reg & 3) != 0)
        mRegisters[reg & 3] = value;
}

void SimulatedPca9557::SetPin(unsigned pin, bool level)
{
    if (level)
        mExternal = static_cast<uint8_t>(mExternal | (1u << pin));
    else
        mExternal = static_cast<uint8_t>(mExternal & ~(1u << pin));
}

bool SimulatedPca9557::GetDrivenLevel(unsigned pin) const
{
    // An input pin is not driven by the chip and counts as high, whatever SetPin has set.
    if ((mRegisters[3] >> pin) & 1)
        return true;
    return (mRegisters[1] >> pin) & 1;
}

uint8_t SimulatedPca9531::ReadByte(uint8_t reg)
{
    // The input register reads the pins, which the LEDs' pull-ups hold high.
    return (reg & 0x0F) == 0 ? 0xFF : mRegisters[reg & 0x0F];
}

void SimulatedPca9531::WriteByte(uint8_t reg, uint8_t value)
{
    // Only the low four bits choose the register: 0x15 writes register 5. Register 0 is read-only.
    if ((reg & 0x0F) != 0)
        mRegisters[reg & 0x0F] = value;
}

int SimulatedPca9531::Peek(int reg)
{
    return ReadByte(static_cast<uint8_t>(reg));
}

double SimulatedPca9531::GetPinDuty(unsigned pin) const
{
    // Two selector bits per pin, pins 0 to 3 in register 5 and 4 to 7 in register 6. Pin 5 uses
    // bits 10 and 11 of the joined word.
    const unsigned selectors = mRegisters[5] | (mRegisters[6] << 8);
    switch ((selectors >> (2 * pin)) & 3)
    {
    case 1:
        return 1.0;
    case 2:
        // A register value of 128 gives 0.5; the largest, 255, stays just below 1.0.
        return mRegisters[2] / 256.0;
    case 3:
        return mRegisters[4] / 256.0;
    default:
        return 0.0;
    }
}

std::string SimulatedDac121C081::ReadRaw(size_t size)
{
    std::string bytes;
    // High byte first, repeating for longer reads.
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(i % 2 == 0 ? mWord >> 8 : mWord & 0xFF);
    return bytes;
}

void SimulatedDac121C081::WriteRaw(const std::string& bytes)
{
    // The chip takes its value from complete two-byte writes only.
    if (bytes.size() == 2)
        mWord = static_cast<uint16_t>((static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]));
}

int SimulatedDac121C081::Peek(int reg)
{
    // Register 0 stands for the 12-bit value, any other number for the power-down bits. The word
    // 0x1800 gives 0x800 and 1.
    return reg == 0 ? GetValue() : (mWord >> 12) & 3;
}

int SimulatedDac121C081::GetValue() const
{
    return mWord & 0x0FFF;
}

bool SimulatedDac121C081::IsPoweredDown() const
{
    return ((mWord >> 12) & 3) != 0;
}

SimulatedMcp23017::SimulatedMcp23017()
{
    // Both direction registers start with every pin as an input.
    mRegisters[0x00] = 0xFF;
    mRegisters[0x01] = 0xFF;
}

uint8_t SimulatedMcp23017::ReadByte(uint8_t reg)
{
    if (reg != 0x12 && reg != 0x13)
        return mRegisters[reg];
    const unsigned shift = reg == 0x12 ? 0 : 8;
    // Registers 0x12 and 0x13 map to direction registers 0 and 1, where a set bit means input.
    const uint8_t inputs = mRegisters[reg - 0x12];
    const uint8_t external = static_cast<uint8_t>(mExternal >> shift);
    const uint8_t latch = static_cast<uint8_t>(mLatch >> shift);
    return static_cast<uint8_t>((external & inputs) | (latch & ~inputs));
}

void SimulatedMcp23017::WriteByte(uint8_t reg, uint8_t value)
{
    // Each port write replaces its own half of the latch and leaves the other port's pins alone.
    if (reg == 0x12)
        mLatch = static_cast<uint16_t>((mLatch & 0xFF00) | value);
    else if (reg == 0x13)
        mLatch = static_cast<uint16_t>((mLatch & 0x00FF) | (value << 8));
    mRegisters[reg] = value;
}

void SimulatedMcp23017::SetPin(unsigned pin, bool level)
{
    mExternal = static_cast<uint16_t>(level ? mExternal | (1u << pin) : mExternal & ~(1u << pin));
}

std::string SimulatedPcf8575::ReadRaw(size_t size)
{
    // A pin reads high only if both the latch and the outside leave it high, so a pin used as an
    // input must first be written as 1.
    const uint16_t levels = mLatch & mExternal;
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(i % 2 == 0 ? levels & 0xFF : levels >> 8);
    return bytes;
}

void SimulatedPcf8575::WriteRaw(const std::string& bytes)
{
    // Low byte first; a write of fewer than two bytes changes nothing.
    if (bytes.size() >= 2)
        mLatch = static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8));
}

int SimulatedPcf8575::Peek(int reg)
{
    // Shows the written latch, not the pin levels that ReadRaw returns.
    return reg == 0 ? mLatch & 0xFF : mLatch >> 8;
}

void SimulatedPcf8575::SetPin(unsigned pin, bool level)
{
    mExternal = static_cast<uint16_t>(level ? mExternal | (1u << pin) : mExternal & ~(1u << pin));
}

std::string SimulatedMcp3426::ReadRaw(size_t size)
{
    const int channel = (mConfiguration >> 5) & 3;
    // Only channels 0 and 1 have inputs; the other two selections read 0.
    const int counts = channel < 2 ? mInputs[channel] : 0;
    const auto word = static_cast<uint16_t>(static_cast<int16_t>(counts));
    std::string bytes;
    // Counts go out in two's complement, high byte first: -2 becomes FF FE, followed by the
    // configuration.
    const uint8_t all[3] = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF), mConfiguration};
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(all[i % 3]);
    return bytes;
}

void SimulatedMcp3426::WriteRaw(const std::string& bytes)
{
    // Bit 7 is cleared, so 0x90 is kept as 0x10 and reads report a finished conversion.
    if (bytes.size() == 1)
        mConfiguration = static_cast<uint8_t>(bytes[0]) & 0x7F;
}

int SimulatedMcp3426::Peek(int)
{
    return mConfiguration;
}

void SimulatedMcp3426::SetInput(int channel, int counts)
{
    // A channel out of range, negative ones included, throws.
    mInputs.at(static_cast<size_t>(channel)) = counts;
}

} // namespace vqxsim
