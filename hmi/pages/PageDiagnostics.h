#pragma once

#include <string>

#include "DataEntry_types.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class NBlockerCycle;
class NMachine;
class NParam;
class NPart;
class NPartCommand;

class PageDiagnostics_Language : public NUtils::NWLanguageDefinition
{
public:
    PageDiagnostics_Language();
    void DefineText() override;
};

// The panel page "diagnostic": one list item per machine part with its settings,
// its status values and a button per command. Built once; the widgets' bindings
// carry the values afterwards, and a command button writes "<part>_<command>"
// into the system command value, which the panel-to-cycle interface hands to the
// cycle as a part command.
class PageDiagnostics : public UxPage, public NUtils::NWLanguage
{
public:
    PageDiagnostics(NMachine* machine, NBlockerCycle* cycle);

    void CreateTabsForPart(NPart* part, UxDataTreeListItem* item);
    UxWidget ConvertCommandToWidget(NPartCommand* command, std::string prefix);
    // Gives a parameter of a panel kind its label; other kinds stay as they are.
    static NParam* SetUILabelIfNeeded(NParam* param, std::string label);

private:
    NMachine* mMachine;
    NBlockerCycle* mCycle;
};
