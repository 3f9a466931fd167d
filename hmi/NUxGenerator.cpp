/*
 * Makes the binding that fits a parameter and gives the caller widget content for a page. Each
 * operation creates a binding on the heap, stores it in the list for its class and only then takes
 * the content from it. ConvertParamToWidget chooses by the parameter's type number and fills one
 * member of the widget; ConvertParamsToWidget does the same for a value paired with a list. No
 * operation looks for an earlier binding, so converting a parameter twice leaves two bindings.
 */
#include "NUxGenerator.h"

#include "NAngleParam.h"

// These references are bound while this file's static objects are initialized. Code that may run
// before that, such as the constructor of a static object in another file, must not use them.
std::vector<NUxBool*>& gCreatedBools = *new std::vector<NUxBool*>();
std::vector<NUxInteger*>& gCreatedInts = *new std::vector<NUxInteger*>();
std::vector<NUxDouble*>& gCreatedDoubles = *new std::vector<NUxDouble*>();
std::vector<NUxAngle*>& gCreatedAngles = *new std::vector<NUxAngle*>();
std::vector<NUxString*>& gCreatedStrings = *new std::vector<NUxString*>();
std::vector<NUxCommand*>& gCreatedCommands = *new std::vector<NUxCommand*>();
std::vector<NUxList*>& gCreatedLists = *new std::vector<NUxList*>();
std::vector<NUxComboEntryList*>& gCreatedComboEntries = *new std::vector<NUxComboEntryList*>();

NUxBool NUxGenerator::ConvertBool(NBoolParam* param, std::string base)
{
    // The kept object is the one that stays bound. It must not be deleted while the list holds its
    // pointer, and the caller's copy may go at any time without ending the binding.
    NUxBool* kept = new NUxBool(param, base);
    gCreatedBools.push_back(kept);
    return NUxBool::UnboundCopy(*kept);
}

NUxInteger NUxGenerator::ConvertInteger(NIntParam* param, std::string base)
{
    NUxInteger* kept = new NUxInteger(param, base);
    gCreatedInts.push_back(kept);
    return NUxInteger::UnboundCopy(*kept);
}

NUxDouble NUxGenerator::ConvertDouble(NDoubleParam* param, std::string base)
{
    NUxDouble* kept = new NUxDouble(param, base);
    gCreatedDoubles.push_back(kept);
    return NUxDouble::UnboundCopy(*kept);
}

NUxString NUxGenerator::ConvertString(NStringParam* param, std::string base)
{
    NUxString* kept = new NUxString(param, base);
    gCreatedStrings.push_back(kept);
    return NUxString::UnboundCopy(*kept);
}

NUxList NUxGenerator::ConvertList(NListParam* param, std::string base)
{
    NUxList* kept = new NUxList(param, base);
    gCreatedLists.push_back(kept);
    return NUxList::UnboundCopy(*kept);
}

NUxCommand NUxGenerator::ConvertCommand(NUIButtonParam* button, std::string base, NUxString* command)
{
    // The command pointer is handed on as it is, and null is a valid choice: ConvertParamToWidget
    // passes it for a button that has no Command binding.
    NUxCommand* kept = new NUxCommand(button, base, command);
    gCreatedCommands.push_back(kept);
    return NUxCommand::UnboundCopy(*kept);
}

UxWidget NUxGenerator::ConvertParamToWidget(NParam* param, std::string base)
{
    UxWidget widget;
    // A null parameter gives a widget with no member set, the same result as a kind that has no
    // widget.
    if (param == nullptr)
        return widget;
    switch (param->GetType())
    {
    case NParam::PARAM_BOOL:
    case NParam::PARAM_UI_BOOL:
        // The type number picks the case, but the cast must succeed too. If the object is not of
        // the expected class, no binding is made and the widget stays without a member.
        if (auto* value = dynamic_cast<NBoolParam*>(param))
            widget.__set_boolWidget(ConvertBool(value, base));
        break;
    case NParam::PARAM_INT:
    case NParam::PARAM_UI_INT:
        if (auto* value = dynamic_cast<NIntParam*>(param))
            widget.__set_intWidget(ConvertInteger(value, base));
        break;
    case NParam::PARAM_DOUBLE:
    case NParam::PARAM_UI_DOUBLE:
        if (auto* value = dynamic_cast<NDoubleParam*>(param))
            widget.__set_doubleWidget(ConvertDouble(value, base));
        break;
    case NParam::PARAM_STRING:
    case NParam::PARAM_UI_STRING:
        if (auto* value = dynamic_cast<NStringParam*>(param))
            widget.__set_stringWidget(ConvertString(value, base));
        break;
    case NParam::PARAM_LIST:
    case NParam::PARAM_UI_LIST:
        if (auto* value = dynamic_cast<NListParam*>(param))
            widget.__set_selectionWidget(ConvertList(value, base));
        break;
    case NParam::PARAM_ANGLE:
    case NParam::PARAM_UI_ANGLE:
        if (auto* value = dynamic_cast<NAngleParam*>(param))
        {
            // An angle has its own binding class but no widget member of its own: its fields
            // travel in the double widget, so the page treats it as a number.
            NUxAngle* kept = new NUxAngle(value, base);
            gCreatedAngles.push_back(kept);
            widget.__set_doubleWidget(kept->Fields());
        }
        break;
    case NParam::PARAM_UI_BUTTON:
        if (auto* button = dynamic_cast<NUIButtonParam*>(param))
            widget.__set_actionWidget(ConvertCommand(button, base, nullptr));
        break;
    default:
        break;
    }
    return widget;
}

UxWidget NUxGenerator::ConvertParamsToWidget(NParam* value, NListParam* list, std::string base)
{
    UxWidget widget;
    if (value == nullptr)
        return widget;
    // The kind is tested before anything is created, so a refused value, such as a bool or an
    // angle, leaves no binding behind in the list.
    switch (value->GetType())
    {
    case NParam::PARAM_INT:
    case NParam::PARAM_UI_INT:
    case NParam::PARAM_DOUBLE:
    case NParam::PARAM_UI_DOUBLE:
    case NParam::PARAM_STRING:
    case NParam::PARAM_UI_STRING:
        break;
    default:
        return widget;
    }
    NUxComboEntryList* kept = new NUxComboEntryList(value, list, base);
    gCreatedComboEntries.push_back(kept);
    // Binding is a separate step here and has to come before Fields, so that the widget is read
    // from a bound entry.
    kept->Bind();
    widget.__set_comboEntryWidget(kept->Fields());
    return widget;
}
