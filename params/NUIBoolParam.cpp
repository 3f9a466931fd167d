#include "NUIBoolParam.h"

NUIBoolParam::NUIBoolParam() : NUIParam(), NBoolParam()
{
    mType = PARAM_UI_BOOL;
}

NUIBoolParam& NUIBoolParam::operator=(const NUIBoolParam& other)
{
    mValue = other.mValue.load();
    mValid = other.IsValid();
    SetVisible(other.mVisible);
    SetEnabled(other.mEnabled);
    CopyUserLevel(other);
    AnnounceCopy();
    return *this;
}
