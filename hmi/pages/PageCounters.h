#pragma once

#include <string>

#include "NObserver.h"
#include "NStringParam.h"
#include "NUxString.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class NCounterTable;
class NMachine;

class PageCounters_Language : public NUtils::NWLanguageDefinition
{
public:
    PageCounters_Language();
    void DefineText() override;
};

// The panel page "counters": the machine and lens-type counters as tables, each data
// row with a "Reset" button that writes its table, row and column into the command.
class PageCounters : public UxPage, public NUtils::NWLanguage, public NObserver
{
public:
    static const char* const kUriPrefix;
    static const char* const kCommandBase;

    explicit PageCounters(NMachine* machine);
    ~PageCounters() override;

    PageCounters(const PageCounters&) = delete;
    PageCounters& operator=(const PageCounters&) = delete;

    void CreatePage();
    void AddCountersForTab(UxDataTreeTab* tab, NCounterTable* table, std::string uriPrefix, std::string name,
                           int column);
    void UpdateObserver(NObservable* source, void* data) override;

    NStringParam Command;

private:
    NMachine* mMachine;
    NUxString* mCommandBinding = nullptr;
};
