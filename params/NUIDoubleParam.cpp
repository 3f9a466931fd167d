/*
 * Sends both forms of copying through the assignment operator, which takes over the numeric state
 * first, the panel attributes next and announces the whole copy last.
 */
#include "NUIDoubleParam.h"

NUIDoubleParam::NUIDoubleParam() : NUIParam(), NDoubleParam()
{
    mType = PARAM_UI_DOUBLE;
}

// Delegating to the default constructor gives the assignment a fully built object with its type
// set.
NUIDoubleParam::NUIDoubleParam(const NUIDoubleParam& other) : NUIDoubleParam()
{
    *this = other;
}

NUIDoubleParam& NUIDoubleParam::operator=(const NUIDoubleParam& other)
{
    CopyState(other);
    SetVisible(other.mVisible);
    SetEnabled(other.mEnabled);
    SetUnit(other.mUnit);
    SetPrecision(other.mPrecision);
    SetUILabel(other.GetUILabel());
    CopyUserLevel(other);
    AnnounceCopy();
    return *this;
}
