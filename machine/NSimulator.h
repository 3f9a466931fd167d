#pragma once

#include <atomic>
#include <list>

#include "NSemaphore.h"
#include "NThread.h"

class NSimulatorCommand;

// Applies the parameter changes that simulated parts schedule, once their delay
// has passed, so that a simulated part sees its hardware answer. At most one
// entry is applied per pass; with nothing due the thread wakes every 100 ms.
class NSimulator : public NThread
{
public:
    // Created suspended; the owner resumes it, and Schedule starts it too.
    NSimulator();
    // Stops the thread and waits for its end before the entries and the lock go,
    // so that no entry runs during or after the tear-down.
    ~NSimulator() override;

    // Ends the thread and waits for its end; entries not yet applied never are.
    // The owner of the parameters the entries change calls it before they go.
    void Stop();

    void Execute() override;

    // Takes ownership. Any thread may schedule, an entry's observers included.
    void Schedule(NSimulatorCommand* command);

private:
    std::list<NSimulatorCommand*> mEntries;
    NSemaphore mListLock;
    std::atomic<bool> mStop;
};
