#pragma once

#include <cstdint>
#include <string>

#include "NObservable.h"
#include "NObserver.h"
#include "NSetupAddress.h"
#include "NStringParam.h"
#include "NUIBoolParam.h"
#include "NUIButtonParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"

// The current user level (Base 0, Tech 1, Admin 2) and the check of the codes
// typed into the panel's log-in popup. An accepted log-in falls back to Base five
// minutes later. The codes are kept only as salted hashes in "password.xml"
// ("TechPassE", "AdminPassE"); the delivered codes of a fresh installation are
// settings of the installation in "machine.xml", held hashed too. After three
// failed checks in a row each further one makes the next check wait, one second
// at first and twice as long each time, up to a minute.
class NUserManagement : public NObservable, public NObserver
{
public:
    // The process's instance, built at the first call (made while the pages are
    // built, before other threads use it) and kept for the whole run.
    static NUserManagement* GetInstance();

    // Builds the parameters and loads the codes; a "password.xml" still in the
    // older scrambled form is taken over and stored hashed from then on.
    NUserManagement();
    ~NUserManagement() override;

    NUserManagement(const NUserManagement&) = delete;
    NUserManagement& operator=(const NUserManagement&) = delete;

    // "Command" runs the check; any other subject is passed on to the observers.
    void UpdateObserver(NObservable* subject, void* data) override;
    // Keeps a new Tech code, as the machine set-up asks for it.
    void SetTechCode(const std::string& code);

    NUIStringParam UserManagement;
    NUIListParam UserSelection;
    NUIStringParam Password;
    NUIButtonParam OkBtn;
    NUIButtonParam CancelBtn;
    NStringParam Command;
    NUIBoolParam CheckResult;
    NUIStringParam ErrorMsg;
    NUIBoolParam ShowErrorMsg;
    NUIIntParam UserLevel;
    // Delivered values 514066 and 628451, held as hashes.
    NStringParam TechFactoryCode;
    NStringParam AdminFactoryCode;
    NStringParam TechPassE;
    NStringParam AdminPassE;

    static NUserManagement* mInstance;

private:
    void Check();
    // Takes over a stored text that is not a hash yet: plain for a factory code,
    // scrambled for a code of "password.xml".
    static void StoreHashed(NStringParam& code, bool scrambled);
    // A factory code the machine configuration does not hold gets the hash of
    // the delivered code, which the store then writes there.
    static void StoreFactoryCode(NStringParam& code, const char* delivered);

    NSetupAddress mFactoryAddress;
    NSetupAddress mCodeAddress;
    int mFailures;
    uint64_t mNextCheckMs;
};

// Called by the log-out timer: back to Base.
void onTimerElapsed();
