#pragma once

#include <functional>
#include <string>
#include <vector>

#include "NObserver.h"
#include "NStringParam.h"
#include "NUIButtonParam.h"
#include "NUxString.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class NMachine;

class PageExit_Language : public NUtils::NWLanguageDefinition
{
public:
    PageExit_Language();
    void DefineText() override;
};

// The panel page "exit": shut the computer down, restart it, leave the application
// (technician level and above) or go back. The file systems are synced, and the sync
// has finished, before any of the three acts.
class PageExit : public UxPage, public NUtils::NWLanguage, public NObserver
{
public:
    static const char* const kBaseUri;

    explicit PageExit(NMachine* machine);
    ~PageExit() override;

    PageExit(const PageExit&) = delete;
    PageExit& operator=(const PageExit&) = delete;

    void UpdateObserver(NObservable* subject, void* data) override;

    const NUxString& GetCommandBinding() const { return *mCommandBinding; }

    NStringParam Command;
    NUIButtonParam ExitSW;
    // Runs one program to its end (the program runner); tests put a recorder here,
    // since the real programs end the computer's operation.
    std::function<void(const std::vector<std::string>&)> mRunProgram;

private:
    void CreatePage();
    void Run(const std::vector<std::vector<std::string>>& programs);

    NMachine* mMachine;
    NUxString* mCommandBinding = nullptr;
};
