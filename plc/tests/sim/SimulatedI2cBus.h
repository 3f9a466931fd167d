#pragma once

// A bus with simulated chips behind the controller's bus interface: the drivers
// run unchanged on it. Each transfer reaches the chip attached at its address,
// or fails with the same text the real bus gives when the address does not
// answer (a chip that is missing, removed or told to fail). Thread-safe: the
// state-machine thread and a test or control thread may use it at once.

#include "SimulatedChips.h"

#include "i2c/I2cBus.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vqxsim
{

class SimulatedI2cBus : public I2cBus
{
public:
    // One successful transfer as the chip saw it. Kinds: "readByte",
    // "writeByte", "readWord", "writeWord", "read", "write"; `reg` is -1 for raw
    // transfers, `bytes` what was read or written.
    struct Transfer
    {
        unsigned char addr;
        std::string kind;
        int reg;
        std::vector<uint8_t> bytes;
    };

    // The chip is not owned and must outlive its use.
    void Attach(unsigned char addr, SimulatedChip* chip);
    // A removed chip stops answering until it is put back.
    void SetPresent(unsigned char addr, bool present);
    // The next `count` transfers to the address fail as if it did not answer.
    void FailNextTransfers(unsigned char addr, int count);
    // While false, Connect fails as when the device node is missing.
    void SetOpenable(bool openable);
    int GetConnectCount();

    // Records every successful transfer until TakeTransfers hands them over.
    void SetRecording(bool recording);
    std::vector<Transfer> TakeTransfers();

    // Called under the bus lock before every transfer and every Locked call,
    // so that a simulated world (a moving chuck) is up to date when it is read.
    void SetWorld(std::function<void()> advance);
    // Runs `action` under the bus lock once the world is up to date.
    void Locked(const std::function<void()>& action);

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
    // The chip that answers, under the lock; throws `error` when none does.
    SimulatedChip* Reach(unsigned char addr, const char* error);
    void Record(unsigned char addr, const char* kind, int reg, const std::string& bytes);

    mutable std::mutex mLock;
    std::map<unsigned char, SimulatedChip*> mChips;
    std::map<unsigned char, int> mFailures;
    std::map<unsigned char, bool> mRemoved;
    bool mConnected = false;
    bool mOpenable = true;
    int mConnectCount = 0;
    bool mRecording = false;
    std::vector<Transfer> mTransfers;
    std::function<void()> mWorld;
};

} // namespace vqxsim
