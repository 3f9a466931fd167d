#pragma once

#include <cstdint>
#include <string>

// One parameter change that the simulator applies once its delay has passed.
class NSimulatorCommand
{
public:
    // The delay argument is kept as a tenth of it plus 10 ms: simulated parts
    // answer about ten times faster than the hardware they stand for.
    NSimulatorCommand(unsigned int delay, std::string name);
    virtual ~NSimulatorCommand();

    NSimulatorCommand(const NSimulatorCommand&) = delete;
    NSimulatorCommand& operator=(const NSimulatorCommand&) = delete;

    virtual void Execute() = 0;

    // True once the entry's delay has passed at the given tick.
    bool IsDue(std::uint64_t tick) const { return mCreationTick + mDelayMs < tick; }
    unsigned int GetDelayMs() const { return mDelayMs; }
    const std::string& GetName() const { return mName; }
    // A finished entry is removed without being run.
    bool IsFinished() const { return mFinished; }

protected:
    // Set by an entry that has nothing left to do.
    bool mFinished = false;

private:
    std::uint64_t mCreationTick;
    unsigned int mDelayMs;
    std::string mName;
};
