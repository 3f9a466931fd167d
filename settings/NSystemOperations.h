#pragma once

#include "NIntParam.h"
#include "NObserver.h"

class NBackup;
class NLogModel;
class NMachine;
class NRestore;
class NStringParam;

// The machine-level housekeeping of one run: the maintenance warning level, the
// log files found at start-up, and one backup and one restore object.
class NSystemOperations : public NObserver
{
public:
    // The serial number names the backups; the machine is not owned.
    NSystemOperations(NMachine* machine, NStringParam* serialNumber);
    ~NSystemOperations() override;

    NSystemOperations(const NSystemOperations&) = delete;
    NSystemOperations& operator=(const NSystemOperations&) = delete;

    // Whatever the source, the warning level goes back to 0.
    void UpdateObserver(NObservable* subject, void* data) override;

    NIntParam MaintWarningLevel;
    NLogModel* mLogModel;
    NBackup* mBackup;
    NRestore* mRestore;
    NMachine* mMachine;
};
