#include "NUIDoubleParam.h"

NUIDoubleParam::NUIDoubleParam() : NUIParam(), NDoubleParam()
{
    mType = PARAM_UI_DOUBLE;
}

NUIDoubleParam::NUIDoubleParam(const NUIDoubleParam& other) : NUIDoubleParam()
{
    *this = other;
}

NUIDoubleParam& NUIDoubleParam::operator=(const NUIDoubleParam& other)
{
    mValue = other.mValue;
    mMinValue = other.mMinValue;
    mMaxValue = other.mMaxValue;
    mDefaultValue = other.mDefaultValue;
    mEmpty = other.mEmpty;
    mValid = other.IsValid();
    SetVisible(other.mVisible);
    SetEnabled(other.mEnabled);
    SetUnit(other.mUnit);
    SetPrecision(other.mPrecision);
    SetUILabel(other.mUILabel);
    CopyUserLevel(other);
    AnnounceCopy();
    return *this;
}
