#pragma once

#include <functional>
#include <string>
#include <vector>

#include "NObserver.h"
#include "NUIStringParam.h"
#include "NUxString.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class PageLogFiles_Language : public NUtils::NWLanguageDefinition
{
public:
    PageLogFiles_Language();
    void DefineText() override;
};

// The panel page "logs": four buttons that open three log files and the record of the
// last job download in the desktop's viewer on the machine's own screen.
class PageLogFiles : public UxPage, public NUtils::NWLanguage, public NObserver
{
public:
    static const char* const kBaseUri;

    PageLogFiles();
    ~PageLogFiles() override;

    PageLogFiles(const PageLogFiles&) = delete;
    PageLogFiles& operator=(const PageLogFiles&) = delete;

    void UpdateObserver(NObservable* subject, void* data) override;

    NUIStringParam Command;
    // Runs one program to its end (the program runner); tests put a recorder here.
    std::function<void(const std::vector<std::string>&)> mRunProgram;

private:
    void CreatePage();

    NUxString* mCommandBinding = nullptr;
};
