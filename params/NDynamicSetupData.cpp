#include "NDynamicSetupData.h"

#include "NParam.h"
#include "NWException.h"

NDynamicSetupData::NDynamicSetupData(NParam* param)
    : mName(param->GetName()), mValue(), mDefaultValue(), mParam(nullptr), mChanged(false), mMarked(false)
{
    LinkParam(param, false);
}

NDynamicSetupData::NDynamicSetupData(std::string name)
    : mName(std::move(name)), mValue(), mDefaultValue(), mParam(nullptr), mChanged(false), mMarked(false)
{
}

NDynamicSetupData::~NDynamicSetupData()
{
    if (mParam != nullptr)
        mParam->RemoveObserver(this);
}

void NDynamicSetupData::LinkParam(NParam* param, bool applyStored)
{
    if (mParam != nullptr)
        throw NUtils::NWException("NDynamicSetupData already linked.");
    if (param->GetName() != mName)
        throw NUtils::NWException("NDynamicSetupData::LinkParam: Param name doesn't match");
    if (applyStored)
    {
        std::string value;
        std::string defaultValue;
        {
            std::lock_guard<std::mutex> lock(mTextLock);
            value = mValue;
            defaultValue = mDefaultValue;
        }
        param->SetValueAsString(value, false, nullptr, true);
        param->SetDefaultValueAsString(defaultValue);
    }
    else
    {
        SetValue(param->ToString());
        SetDefaultValue(param->GetDefaultToString());
    }
    mParam = param;
    param->AddObserver(this, OBSERVER_TYPE_ALL);
}

void NDynamicSetupData::UpdateObserver(NObservable*, void*)
{
    if (mParam != nullptr)
        SetValue(mParam->ToString());
    mChanged = true;
}

std::string NDynamicSetupData::GetName() const
{
    return mName;
}

std::string NDynamicSetupData::GetValue() const
{
    std::lock_guard<std::mutex> lock(mTextLock);
    return mValue;
}

std::string NDynamicSetupData::GetDefaultValue() const
{
    std::lock_guard<std::mutex> lock(mTextLock);
    return mDefaultValue;
}

NParam* NDynamicSetupData::GetParam() const
{
    return mParam;
}

bool NDynamicSetupData::HasChanged() const
{
    return mChanged;
}

void NDynamicSetupData::SetValue(std::string_view value)
{
    std::lock_guard<std::mutex> lock(mTextLock);
    mValue.assign(value.data(), value.size());
}

void NDynamicSetupData::SetDefaultValue(std::string_view value)
{
    std::lock_guard<std::mutex> lock(mTextLock);
    mDefaultValue.assign(value.data(), value.size());
}
