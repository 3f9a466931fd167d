/*
 * Creates and owns the log, backup and restore objects, and sets the warning level, which ranges
 * from 0 to 2, to 0 at construction and on every notification.
 */
#include "NSystemOperations.h"

#include "NBackup.h"
#include "NLogModel.h"
#include "NRestore.h"

NSystemOperations::NSystemOperations(NMachine* machine, NStringParam* serialNumber)
    : mLogModel(new NLogModel("./logs")), mBackup(new NBackup(serialNumber)), mRestore(new NRestore()),
      mMachine(machine)
{
    MaintWarningLevel.Init(0, 0, 2, "MaintWarningLevel");
    MaintWarningLevel.SetValue(0);
}

NSystemOperations::~NSystemOperations()
{
    delete mRestore;
    delete mBackup;
    delete mLogModel;
}

void NSystemOperations::UpdateObserver(NObservable*, void*)
{
    MaintWarningLevel.SetValue(0);
}
