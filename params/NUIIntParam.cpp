/*
 * Copies the numeric state and the panel attributes before it announces the result, so observers
 * of the final notification find both in place.
 */
#include "NUIIntParam.h"

NUIIntParam::NUIIntParam() : NUIParam(), NIntParam()
{
    mType = PARAM_UI_INT;
}

NUIIntParam& NUIIntParam::operator=(const NUIIntParam& other)
{
    CopyState(other);
    SetUILabel(other.GetUILabel());
    SetVisible(other.mVisible);
    SetEnabled(other.mEnabled);
    SetUnit(other.mUnit);
    SetPrecision(other.mPrecision);
    CopyUserLevel(other);
    mSet = true;
    SetChanged(nullptr);
    NotifyObservers();
    PassToPartner();
    return *this;
}
