#pragma once

// The chips of the machine's boards as a simulated I2C bus holds them: each
// answers the transfers its driver makes at register level. A plain register
// file stands for the chips whose registers only store what is written (LED
// driver, fan controller, stepper controller); tests preset what those chips
// report with Poke.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vqxsim
{

class SimulatedChip
{
public:
    virtual ~SimulatedChip() = default;

    virtual uint8_t ReadByte(uint8_t reg);
    virtual void WriteByte(uint8_t reg, uint8_t value);
    // SMBus words: the low byte at the register, the high byte at the next one.
    uint16_t ReadWord(uint8_t reg);
    void WriteWord(uint8_t reg, uint16_t value);
    // Raw transfers: a write's first byte sets the register pointer and the rest
    // is written from there on; a read reads from the pointer on.
    virtual std::string ReadRaw(size_t size);
    virtual void WriteRaw(const std::string& bytes);

    // What a test or the control channel sees of a register, without touching it.
    virtual int Peek(int reg);
    void Poke(uint8_t reg, uint8_t value);

protected:
    std::array<uint8_t, 256> mRegisters{};
    uint8_t mPointer = 0;
};

// Eight-bit expander: input (0), output (1), polarity (2) and direction (3, bit
// set = input) registers. Input pins read the level set from outside (high
// unless pulled low), output pins their own latch.
class SimulatedPca9557 : public SimulatedChip
{
public:
    SimulatedPca9557();
    uint8_t ReadByte(uint8_t reg) override;
    void WriteByte(uint8_t reg, uint8_t value) override;
    void SetPin(unsigned pin, bool level);
    // The level an output pin drives; an input pin floats high.
    bool GetDrivenLevel(unsigned pin) const;

private:
    uint8_t mExternal = 0xFF;
};

// Eight-pin LED dimmer: PSC0, PWM0, PSC1, PWM1, LS0 and LS1 at 1 to 6; bit 4 of
// the register address (auto-increment) is ignored.
class SimulatedPca9531 : public SimulatedChip
{
public:
    uint8_t ReadByte(uint8_t reg) override;
    void WriteByte(uint8_t reg, uint8_t value) override;
    int Peek(int reg) override;
    // The share of time pin 0 to 7 is driven, from its selector: 0 (off), 1
    // (on) or the duty of its bank.
    double GetPinDuty(unsigned pin) const;
};

// Twelve-bit DAC: one two-byte raw write sets the value and the power-down
// bits. Peek(0) gives the value, Peek(1) the power-down bits.
class SimulatedDac121C081 : public SimulatedChip
{
public:
    std::string ReadRaw(size_t size) override;
    void WriteRaw(const std::string& bytes) override;
    int Peek(int reg) override;
    int GetValue() const;
    bool IsPoweredDown() const;

private:
    uint16_t mWord = 0;
};

// Sixteen-bit expander in its default bank: IODIRA/B at 0 and 1 (set = input,
// all inputs after power-up), GPIOA/B at 0x12 and 0x13; writing GPIO sets the
// output latches, reading it gives input levels and latched outputs.
class SimulatedMcp23017 : public SimulatedChip
{
public:
    SimulatedMcp23017();
    uint8_t ReadByte(uint8_t reg) override;
    void WriteByte(uint8_t reg, uint8_t value) override;
    void SetPin(unsigned pin, bool level);

private:
    uint16_t mExternal = 0xFFFF;
    uint16_t mLatch = 0;
};

// Sixteen-bit quasi-bidirectional expander: two raw bytes out set the latches,
// two raw bytes in read latch AND outside level. Peek(0) and Peek(1) give the
// latches.
class SimulatedPcf8575 : public SimulatedChip
{
public:
    std::string ReadRaw(size_t size) override;
    void WriteRaw(const std::string& bytes) override;
    int Peek(int reg) override;
    void SetPin(unsigned pin, bool level);

private:
    uint16_t mLatch = 0xFFFF;
    uint16_t mExternal = 0xFFFF;
};

// Two-channel ADC: a one-byte raw write sets the configuration (channel in bits
// 6-5, resolution in bits 3-2); a raw read gives the selected channel's reading
// as a 16-bit two's complement number, then the configuration byte. Peek(0)
// gives the configuration.
class SimulatedMcp3426 : public SimulatedChip
{
public:
    std::string ReadRaw(size_t size) override;
    void WriteRaw(const std::string& bytes) override;
    int Peek(int reg) override;
    // The reading of channel 0 or 1, in counts of the configured resolution.
    void SetInput(int channel, int counts);

private:
    uint8_t mConfiguration = 0x90;
    std::array<int, 2> mInputs{0, 0};
};

} // namespace vqxsim
