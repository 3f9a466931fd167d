/*
 * Stamps the creation time and shortens the delay: 500 is kept as 60 ms.
 */
#include "NSimulatorCommand.h"

#include "NThread.h"

NSimulatorCommand::NSimulatorCommand(unsigned int delay, std::string name)
    : mCreationTick(NThread::GetTickMs()), mDelayMs(delay / 10 + 10), mName(std::move(name))
{
}

NSimulatorCommand::~NSimulatorCommand() = default;
