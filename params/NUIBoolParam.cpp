/*
 * Assigns a panel boolean in three stages: value and validity together, then the attributes, then
 * one announcement.
 */
#include "NUIBoolParam.h"

NUIBoolParam::NUIBoolParam() : NUIParam(), NBoolParam()
{
    mType = PARAM_UI_BOOL;
}

NUIBoolParam& NUIBoolParam::operator=(const NUIBoolParam& other)
{
    // Both are read before the StateWrite scope opens, so the source is not consulted inside it.
    const bool value = other.mValue;
    const bool valid = other.IsValid();
    {
        StateWrite write(*this);
        mValue = value;
        mValid = valid;
    }
    SetVisible(other.mVisible);
    SetEnabled(other.mEnabled);
    CopyUserLevel(other);
    AnnounceCopy();
    return *this;
}
