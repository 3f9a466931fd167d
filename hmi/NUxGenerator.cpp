#include "NUxGenerator.h"

#include "NAngleParam.h"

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
    gCreatedBools.push_back(new NUxBool(param, base));
    return NUxBool(param, base);
}

NUxInteger NUxGenerator::ConvertInteger(NIntParam* param, std::string base)
{
    gCreatedInts.push_back(new NUxInteger(param, base));
    return NUxInteger(param, base);
}

NUxDouble NUxGenerator::ConvertDouble(NDoubleParam* param, std::string base)
{
    gCreatedDoubles.push_back(new NUxDouble(param, base));
    return NUxDouble(param, base);
}

NUxString NUxGenerator::ConvertString(NStringParam* param, std::string base)
{
    gCreatedStrings.push_back(new NUxString(param, base));
    return NUxString(param, base);
}

NUxList NUxGenerator::ConvertList(NListParam* param, std::string base)
{
    NUxList* kept = new NUxList(param, base);
    gCreatedLists.push_back(kept);
    return NUxList::UnboundCopy(*kept);
}

NUxCommand NUxGenerator::ConvertCommand(NUIButtonParam* button, std::string base, NUxString* command)
{
    gCreatedCommands.push_back(new NUxCommand(button, base, command));
    return NUxCommand(button, base, command);
}

UxWidget NUxGenerator::ConvertParamToWidget(NParam* param, std::string base)
{
    UxWidget widget;
    if (param == nullptr)
        return widget;
    switch (param->GetType())
    {
    case NParam::PARAM_BOOL:
    case NParam::PARAM_UI_BOOL:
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
            gCreatedAngles.push_back(new NUxAngle(value, base));
            widget.__set_doubleWidget(NUxAngle(value, base));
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
    kept->Bind();
    widget.__set_comboEntryWidget(*kept);
    return widget;
}
