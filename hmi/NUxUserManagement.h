#pragma once

#include <string>

#include "NObserver.h"
#include "Pages_types.h"

class NUserManagement;
class NUxBool;
class NUxCommand;
class NUxInteger;
class NUxList;
class NUxString;

// The log-in block of the home page: header, level selection, code input, OK and
// Cancel, check result, error message and the current level, each field bound to
// the user management's parameter of the same purpose. The member bindings send
// every change and stay bound for the whole run, also after the widget is gone.
//
// The current level is shown, never taken from the panel: only an accepted code
// raises it.
class NUxUserManagement : public UxUserManagement, public NObserver
{
public:
    // The bindings' prefix is the base URI followed by "_Management_". Without a
    // user management the widget keeps its defaults.
    NUxUserManagement(NUserManagement* users, std::string base);
    ~NUxUserManagement() override;

    NUxUserManagement(const NUxUserManagement&) = delete;
    NUxUserManagement& operator=(const NUxUserManagement&) = delete;

    // The member bindings send every change themselves.
    void UpdateObserver(NObservable* subject, void* data) override;

private:
    NUserManagement* mUsers;
    std::string mBaseURI;
    // Kept by the widget generator's lists for the run.
    NUxString* mHeader = nullptr;
    NUxList* mSelection = nullptr;
    NUxString* mCode = nullptr;
    NUxCommand* mOk = nullptr;
    NUxCommand* mCancel = nullptr;
    NUxString* mCommand = nullptr;
    NUxBool* mCheckResult = nullptr;
    NUxString* mError = nullptr;
    NUxBool* mErrorShown = nullptr;
    NUxInteger* mLevel = nullptr;
};
