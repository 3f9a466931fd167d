/*
 * Holds the user level, checks typed codes and keeps the stored codes hashed. The constructor
 * loads the factory codes first, then the codes in use, and replaces whatever is not yet a hash.
 * At run time a change of Command reaches UpdateObserver, which calls Check; that compares the
 * password with the hash for the selected level, sets the level and message, and starts the
 * log-out timer or counts a failure. The timer's callback goes back through GetInstance to return
 * the selection and level to 0.
 */
#include "NUserManagement.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "NListItem.h"
#include "NLog.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NThread.h"
#include "NUserCode.h"
#include "OneShotTimer.h"

NUserManagement* NUserManagement::mInstance = nullptr;

namespace
{
const NLogSource gLogSource("NUserManagement");
constexpr int kLogOutMs = 300000;
constexpr int kFreeFailures = 3;
constexpr uint64_t kLongestWaitMs = 60000;
const char* const kTechFactoryCode = "514066";
const char* const kAdminFactoryCode = "628451";

// Called only for a level other than 0, since Check deals with Base before it logs.
const char* LevelName(int level)
{
    return level == 1 ? "Tech" : "Admin";
}
} // namespace

NUserManagement* NUserManagement::GetInstance()
{
    // The panel's write threads check the user level from the first write on, so
    // the first call may come from any of them.
    static std::once_flag created;
    // Callers arriving during the construction wait until it has finished, so none sees a
    // half-built instance.
    std::call_once(created, [] { mInstance = new NUserManagement(); });
    return mInstance;
}

NUserManagement::NUserManagement()
    : mFactoryAddress("machine.xml:/UserManagement/"), mCodeAddress("password.xml:/"), mFailures(0), mNextCheckMs(0)
{
    UserManagement.Init("User Management", "UserManagement");
    UserManagement.SetUILabel("User Management");
    UserSelection.SetName("UserSelection");
    // The ids are the user levels themselves: Check stores the selected id in UserLevel, whose
    // range is 0 to 2.
    UserSelection.AddItem(new NListItem("Base", "", 0, true, nullptr));
    UserSelection.AddItem(new NListItem("Tech", "", 1, true, nullptr));
    UserSelection.AddItem(new NListItem("Admin", "", 2, true, nullptr));
    UserSelection.SetUILabel("User Selection");
    Password.Init("", "Password");
    Password.SetUILabel("Password");
    OkBtn.SetName("OkBtn");
    OkBtn.SetActionValue("VERIFY");
    OkBtn.SetUILabel("VERIFY");
    CancelBtn.SetName("CancelBtn");
    CancelBtn.SetActionValue("CLOSE");
    CancelBtn.SetUILabel("CLOSE");
    Command.Init("", "Command");
    CheckResult.Init(false, "CheckResult");
    ErrorMsg.Init("", "ErrorMsg");
    ShowErrorMsg.Init(false, "ShowErrorMsg");
    UserLevel.Init(0, 0, 2, "UserLevel");
    Command.AddObserver(this);

    // Hashing a code takes a noticeable part of the start-up: the delivered codes
    // are hashed only when the machine configuration holds no hash of them yet,
    // and the hashes are stored there, so later starts read them.
    TechFactoryCode.Init("", "TechFactoryCode");
    AdminFactoryCode.Init("", "AdminFactoryCode");
    NSetupSystem::Add(&mFactoryAddress, &TechFactoryCode);
    NSetupSystem::Add(&mFactoryAddress, &AdminFactoryCode);
    // Both codes start empty and are registered before the load, so one that is still empty
    // afterwards was not stored.
    NSetupFileCheck::Load(&mFactoryAddress);
    StoreFactoryCode(TechFactoryCode, kTechFactoryCode);
    StoreFactoryCode(AdminFactoryCode, kAdminFactoryCode);

    // The factory hashes serve as start values and so must be ready by now; they stay in force
    // where the password file supplies no code.
    TechPassE.Init(TechFactoryCode.GetValue(), "TechPassE");
    AdminPassE.Init(AdminFactoryCode.GetValue(), "AdminPassE");
    NSetupSystem::Add(&mCodeAddress, &TechPassE);
    NSetupSystem::Add(&mCodeAddress, &AdminPassE);
    NSetupFileCheck::Load(&mCodeAddress);
    StoreHashed(TechPassE, true);
    StoreHashed(AdminPassE, true);
}

NUserManagement::~NUserManagement()
{
    // Stops notifications and takes the parameters out of the store before these members are
    // destroyed.
    Command.RemoveObserver(this);
    NSetupSystem::Remove(&mFactoryAddress, &TechFactoryCode);
    NSetupSystem::Remove(&mFactoryAddress, &AdminFactoryCode);
    NSetupSystem::Remove(&mCodeAddress, &TechPassE);
    NSetupSystem::Remove(&mCodeAddress, &AdminPassE);
}

void NUserManagement::StoreHashed(NStringParam& code, bool scrambled)
{
    // A text that is already a hash is left alone; hashing it again would make the code unusable.
    const std::string stored = code.GetValue();
    if (NUserCode::IsHash(stored))
        return;
    code.SetValue(NUserCode::Hash(scrambled ? NUserCode::Unscramble(stored) : stored));
    NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_WARNING, "%s was stored readable; it is kept hashed from now on.",
              code.GetName().c_str());
}

void NUserManagement::StoreFactoryCode(NStringParam& code, const char* delivered)
{
    if (code.GetValue().empty())
        code.SetValue(NUserCode::Hash(delivered));
    else
        StoreHashed(code, false);
}

void NUserManagement::SetTechCode(const std::string& code)
{
    TechPassE.SetValue(NUserCode::Hash(code));
}

void NUserManagement::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &Command)
    {
        Check();
        return;
    }
    SetChanged();
    NotifyObservers();
}

void NUserManagement::Check()
{
    // Any other command, such as the "CLOSE" of CancelBtn, changes nothing here and leaves the
    // typed password in place.
    if (Command.GetValue() != OkBtn.GetActionValue())
        return;
    const int level = UserSelection.GetId();
    if (level == 0)
    {
        // Going to Base needs no code and is possible even during a wait.
        UserLevel.SetValue(0);
        ShowErrorMsg.SetValue(false);
        ErrorMsg.SetValue("");
    }
    else if (NThread::GetTickMs() < mNextCheckMs)
    {
        // During the wait the code is not compared and the attempt is not counted, so trying again
        // does not lengthen it. The wait covers both levels, which share one failure count.
        ShowErrorMsg.SetValue(true);
        ErrorMsg.SetValue("Too many failed attempts, please wait");
        CheckResult.SetValue(false);
    }
    else if ((level == 1 && NUserCode::Matches(Password.GetValue(), TechPassE.GetValue())) ||
             (level == 2 && NUserCode::Matches(Password.GetValue(), AdminPassE.GetValue())))
    {
        // Only an accepted code resets the count; a wait that runs out does not, so the next
        // failure waits longer still.
        mFailures = 0;
        UserLevel.SetValue(level);
        oneShotTimer(kLogOutMs, onTimerElapsed);
        ShowErrorMsg.SetValue(true);
        ErrorMsg.SetValue("Credentials Accepted");
        NLog::Log(&gLogSource, NLog::LOG_UI, NLog::LOG_INFO, "Log-in as %s.", LevelName(level));
    }
    else
    {
        // Guessing is slowed down: past the first few failures each one doubles
        // the time until the next check.
        ++mFailures;
        // The third failure sets a wait of 1000 ms, the fourth 2000 and the eighth 32000; from the
        // ninth on the shift stays at 6, and its 64000 is cut to 60000.
        if (mFailures >= kFreeFailures)
            mNextCheckMs = NThread::GetTickMs() +
                           std::min<uint64_t>(1000ULL << std::min(mFailures - kFreeFailures, 6), kLongestWaitMs);
        ShowErrorMsg.SetValue(true);
        ErrorMsg.SetValue("Invalid Credentials");
        CheckResult.SetValue(false);
        NLog::Log(&gLogSource, NLog::LOG_UI, NLog::LOG_WARNING, "Log-in as %s refused.", LevelName(level));
    }
    // Reached by every outcome of a check, so the typed code does not stay in the parameter.
    Password.SetValue("");
}

void onTimerElapsed()
{
    std::printf("Timer elapsed! Executed on a separate thread.\n");
    NUserManagement* users = NUserManagement::GetInstance();
    // The selection goes back as well as the level, so the popup does not keep showing the level
    // that has ended.
    users->UserSelection.GoToID(0, NListParam::CHANGE_SELECTED);
    users->UserLevel.SetValue(0);
}
