/*
 * Carries I2C transfers to the simulated chip attached at each address, and lets a test make them
 * fail or log them. Each transfer takes mLock; Reach then brings the simulated world up to date
 * and either hands back the chip or throws, and Record logs the bytes once the chip has done its
 * part. Connect has to succeed before a transfer can, while chips, failures and recording may be
 * set up before or after it.
 */
#include "SimulatedI2cBus.h"

#include "i2c/I2cException.h"

#include <cerrno>
#include <utility>

namespace vqxsim
{

void SimulatedI2cBus::Attach(unsigned char addr, SimulatedChip* chip)
{
    std::lock_guard<std::mutex> lock(mLock);
    mChips[addr] = chip;
}

void SimulatedI2cBus::SetPresent(unsigned char addr, bool present)
{
    std::lock_guard<std::mutex> lock(mLock);
    mRemoved[addr] = !present;
}

void SimulatedI2cBus::FailNextTransfers(unsigned char addr, int count)
{
    std::lock_guard<std::mutex> lock(mLock);
    mFailures[addr] = count;
}

void SimulatedI2cBus::SetOpenable(bool openable)
{
    std::lock_guard<std::mutex> lock(mLock);
    mOpenable = openable;
}

int SimulatedI2cBus::GetConnectCount()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mConnectCount;
}

// Switching off clears the list as well as switching on, so take the transfers before stopping the
// recording or they are lost.
void SimulatedI2cBus::SetRecording(bool recording)
{
    std::lock_guard<std::mutex> lock(mLock);
    mRecording = recording;
    mTransfers.clear();
}

std::vector<SimulatedI2cBus::Transfer> SimulatedI2cBus::TakeTransfers()
{
    std::lock_guard<std::mutex> lock(mLock);
    // The exchange leaves an empty list behind and mRecording as it was, so the next call gives
    // only what came after this one.
    return std::exchange(mTransfers, {});
}

void SimulatedI2cBus::SetWorld(std::function<void()> advance)
{
    std::lock_guard<std::mutex> lock(mLock);
    mWorld = std::move(advance);
}

// The mutex is not recursive: `action` and the world callback must work on the chips directly,
// since calling a public method of this bus from them would deadlock.
void SimulatedI2cBus::Locked(const std::function<void()>& action)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mWorld)
        mWorld();
    action();
}

void SimulatedI2cBus::Connect()
{
    std::lock_guard<std::mutex> lock(mLock);
    // A repeated call on an open bus is not counted and does not fail, even after
    // SetOpenable(false).
    if (mConnected)
        return;
    if (!mOpenable)
        throw I2cException("Unable to open the i2c bus: simulated return code = " + std::to_string(ENOENT));
    mConnected = true;
    ++mConnectCount;
}

bool SimulatedI2cBus::IsConnected() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mConnected;
}

SimulatedChip* SimulatedI2cBus::Reach(unsigned char addr, const char* error)
{
    if (!mConnected)
        throw I2cException(ERR_NOT_OPENED);
    // The world moves before the address is looked up, so simulated time also passes on transfers
    // that then fail.
    if (mWorld)
        mWorld();
    const auto chip = mChips.find(addr);
    // An address not seen before gets a zero count here, which means no failure is pending.
    int& failures = mFailures[addr];
    if (chip == mChips.end() || mRemoved[addr] || failures > 0)
    {
        // With a count of 2 the next two transfers throw and the third reaches the chip. Transfers
        // to a missing or removed chip use up the count too.
        if (failures > 0)
            --failures;
        throw I2cException(error);
    }
    return chip->second;
}

void SimulatedI2cBus::Record(unsigned char addr, const char* kind, int reg, const std::string& bytes)
{
    if (mRecording)
        mTransfers.push_back({addr, kind, reg, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

std::string SimulatedI2cBus::Read(unsigned char devAddr, uint8_t size)
{
    std::lock_guard<std::mutex> lock(mLock);
    // Tested ahead of the size, so an oversized read on a closed bus reports the closed bus; Reach
    // would test it only afterwards.
    if (!mConnected)
        throw I2cException(ERR_NOT_OPENED);
    if (size > MAX_STRING_READ)
        throw I2cException(ERR_TOO_MANY_BYTES);
    const std::string bytes = Reach(devAddr, ERR_READ)->ReadRaw(size);
    Record(devAddr, "read", -1, bytes);
    return bytes;
}

void SimulatedI2cBus::Read(unsigned char devAddr, unsigned char* buffer, size_t size)
{
    std::lock_guard<std::mutex> lock(mLock);
    const std::string bytes = Reach(devAddr, ERR_READ)->ReadRaw(size);
    // Copies no more than the chip returned: after a short answer the rest of the buffer keeps its
    // old content.
    bytes.copy(reinterpret_cast<char*>(buffer), size);
    Record(devAddr, "read", -1, bytes);
}

void SimulatedI2cBus::Write(unsigned char devAddr, std::string bytes)
{
    std::lock_guard<std::mutex> lock(mLock);
    Reach(devAddr, ERR_WRITE)->WriteRaw(bytes);
    Record(devAddr, "write", -1, bytes);
}

void SimulatedI2cBus::Write(unsigned char devAddr, const unsigned char* buffer, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::lock_guard<std::mutex> lock(mLock);
    Reach(devAddr, ERR_WRITE)->WriteRaw(bytes);
    Record(devAddr, "write", -1, bytes);
}

uint8_t SimulatedI2cBus::ReadRegisterByte(unsigned char devAddr, uint8_t reg)
{
    std::lock_guard<std::mutex> lock(mLock);
    const uint8_t value = Reach(devAddr, ERR_READ_BYTE)->ReadByte(reg);
    Record(devAddr, "readByte", reg, std::string(1, static_cast<char>(value)));
    return value;
}

void SimulatedI2cBus::WriteRegisterByte(unsigned char devAddr, uint8_t reg, uint8_t value)
{
    std::lock_guard<std::mutex> lock(mLock);
    Reach(devAddr, ERR_WRITE_BYTE)->WriteByte(reg, value);
    Record(devAddr, "writeByte", reg, std::string(1, static_cast<char>(value)));
}

uint16_t SimulatedI2cBus::ReadRegisterWord(unsigned char devAddr, uint8_t reg)
{
    std::lock_guard<std::mutex> lock(mLock);
    const uint16_t value = Reach(devAddr, ERR_READ_WORD)->ReadWord(reg);
    // Logged low byte first, the order of the registers: 0x1234 becomes 0x34, 0x12.
    Record(devAddr, "readWord", reg, {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)});
    return value;
}

void SimulatedI2cBus::WriteRegisterWord(unsigned char devAddr, uint8_t reg, uint16_t value)
{
    std::lock_guard<std::mutex> lock(mLock);
    Reach(devAddr, ERR_WRITE_WORD)->WriteWord(reg, value);
    Record(devAddr, "writeWord", reg, {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)});
}

} // namespace vqxsim
