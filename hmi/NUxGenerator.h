#pragma once

#include <string>
#include <vector>

#include "DataEntry_types.h"
#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NListParam.h"
#include "NStringParam.h"
#include "NUIButtonParam.h"
#include "NUxAngle.h"
#include "NUxBool.h"
#include "NUxComboEntryList.h"
#include "NUxCommand.h"
#include "NUxDouble.h"
#include "NUxInteger.h"
#include "NUxList.h"
#include "NUxString.h"

// The bindings the generator made. Each stays bound to its parameter for the rest
// of the run, so the parameters it observes must live as long (machine, job,
// preference and page parameters do). Filled on the thread that builds the pages.
// The lists are never destroyed, like the bindings they hold: a list destroyed at
// exit would leave its bindings unreachable.
extern std::vector<NUxBool*>& gCreatedBools;
extern std::vector<NUxInteger*>& gCreatedInts;
extern std::vector<NUxDouble*>& gCreatedDoubles;
extern std::vector<NUxAngle*>& gCreatedAngles;
extern std::vector<NUxString*>& gCreatedStrings;
extern std::vector<NUxCommand*>& gCreatedCommands;
extern std::vector<NUxList*>& gCreatedLists;
extern std::vector<NUxComboEntryList*>& gCreatedComboEntries;

// Turns parameters into live panel widgets. Each operation makes a binding that it
// keeps, so the widget follows its parameter and the panel's writes reach it, and
// hands the caller a widget, or an unbound copy of the kept binding, with the
// content it has (taken under its lock) to place into a page.
class NUxGenerator
{
public:
    // The widget member that fits the parameter's kind (for a panel kind, pass its
    // value part); a kind without a widget gives a widget with no member set.
    static UxWidget ConvertParamToWidget(NParam* param, std::string base);

    // Each returned binding carries the kept binding's widget but neither observes
    // nor registers anything itself.
    static NUxBool ConvertBool(NBoolParam* param, std::string base);
    static NUxInteger ConvertInteger(NIntParam* param, std::string base);
    static NUxDouble ConvertDouble(NDoubleParam* param, std::string base);
    static NUxString ConvertString(NStringParam* param, std::string base);
    static NUxList ConvertList(NListParam* param, std::string base);
    // With the page's Command binding the button writes into its value; without,
    // into the button's own value.
    static NUxCommand ConvertCommand(NUIButtonParam* button, std::string base, NUxString* command);

    // A combined entry: a selection list beside an integer, double or text value.
    // Another kind of value gives a widget with no member set.
    static UxWidget ConvertParamsToWidget(NParam* value, NListParam* list, std::string base);
};
