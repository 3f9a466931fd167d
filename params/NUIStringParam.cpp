/*
 * Forwards text assignments to the string kind and copies a whole parameter with its attributes.
 * The two text forms are needed because a class's own assignment operator hides those of its
 * bases.
 */
#include "NUIStringParam.h"

NUIStringParam::NUIStringParam() : NUIParam(), NStringParam()
{
    mType = PARAM_UI_STRING;
}

NUIStringParam& NUIStringParam::operator=(const char* text)
{
    NStringParam::operator=(text);
    return *this;
}

NUIStringParam& NUIStringParam::operator=(std::string text)
{
    NStringParam::operator=(std::move(text));
    return *this;
}

NUIStringParam& NUIStringParam::operator=(const NUIStringParam& other)
{
    NStringParam::operator=(other);
    SetUILabel(other.GetUILabel());
    SetVisible(other.mVisible);
    SetEnabled(other.mEnabled);
    SetUnit(other.mUnit);
    CopyUserLevel(other);
    // Announced last, when value and attributes are both copied.
    SetChanged(nullptr);
    NotifyObservers();
    return *this;
}
