#pragma once

#include <string>

#include "NBoolParam.h"
#include "NObserver.h"
#include "NStringParam.h"
#include "NUxBool.h"
#include "NUxString.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class NBlockerCycle;
class NMachine;
class NUxUserManagement;

class PageHome_Language : public NUtils::NWLanguageDefinition
{
public:
    PageHome_Language();
    void DefineText() override;
};

// The panel's start page "home": navigation, the software version, language and
// panel time-outs, the log-in block and the machine set-up button. Set-up and reset
// are asked of the cycle only for a logged-in technician or administrator and only
// while the cycle is ready.
class PageHome : public UxPage, public NUtils::NWLanguage, public NObserver
{
public:
    static const char* const kBaseUri;
    static const char* const kVersion;
    static const int kResetCommand = 11;
    static const int kMachineSetupCommand = 9;

    PageHome(NMachine* machine, NBlockerCycle* cycle);
    ~PageHome() override;

    PageHome(const PageHome&) = delete;
    PageHome& operator=(const PageHome&) = delete;

    void CreatePage();
    void UpdateObserver(NObservable* subject, void* data) override;

    const NUxString& GetCommandBinding() const { return *mCommandBinding; }

    NBoolParam DisableSetupBtn;
    NBoolParam ShowSetup;
    NStringParam Command;

private:
    void SendWhenReady(const char* trace, int commandId);

    NMachine* mMachine;
    NBlockerCycle* mCycle;
    NUxBool* mDisableSetupBinding = nullptr;
    NUxBool* mShowSetupBinding = nullptr;
    NUxBool* mCycleRunningBinding = nullptr;
    NUxString* mCommandBinding = nullptr;
    NUxUserManagement* mUserManagement = nullptr;
};
