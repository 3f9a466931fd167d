#pragma once

#include <atomic>
#include <vector>

#include "NSemaphore.h"
#include "NThread.h"

class NDynamicSetupFile;

// The save thread of the checksummed setup store: once a second it saves every
// registered file that has a change. One instance, created on first use; the
// machine object resumes its thread. The store lock "SetupSystemV2" (not
// re-entrant) guards the file list and is held for a whole round of saves.
class NDynamicSetupSystem : public NThread
{
public:
    // Stops the thread (resuming it first when it never ran) and waits for its
    // loop to end. Nothing is saved.
    ~NDynamicSetupSystem() override;

    // The instance, created on first call with its thread suspended.
    static NDynamicSetupSystem* GetSetup();
    // Appends the file to the list (no check for duplicates, no loading).
    static void Add(NDynamicSetupFile* file);
    // Removes the first occurrence; the file is not saved. Owners remove their file
    // before destroying it.
    static void Remove(NDynamicSetupFile* file);
    // Ends the instance, when there is one: sets its stop flag, waits in 100 ms
    // steps while its running flag is set, deletes it and empties the slot. Holds
    // the creation lock throughout, so that GetSetup never hands out the instance
    // being deleted.
    static void StopAndDelete();

    void Execute() override;

    // The slot of the instance; StopAndDelete empties it.
    static NDynamicSetupSystem* mSetupSys;

    // The thread saves only while this is set.
    std::atomic<bool> mEnabled;
    // Ends the thread's loop.
    std::atomic<bool> mStop;
    // Set at every round of the loop, cleared when the loop ends.
    std::atomic<bool> mRunning;

private:
    NDynamicSetupSystem();

    std::vector<NDynamicSetupFile*> mFiles;
    NSemaphore mLock;
};
