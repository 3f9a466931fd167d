#include "NUxString.h"

#include "HmiToParamBroker.h"
#include "NUIParam.h"

using NUxFields::CreateUpdateIfNeeded;
using NUxFields::Place;

NUxString::NUxString() = default;

NUxString::NUxString(NStringParam* param, std::string base) : NUxBinding(param, std::move(base))
{
    Bind();
}

NUxString::NUxString(const NUxString& other) : NUxString()
{
    *this = other;
}

NUxString& NUxString::operator=(const NUxString& other)
{
    NUxBinding::operator=(other);
    return *this;
}

NUxString::~NUxString()
{
    Unbind();
}

void NUxString::Initialize(std::string prefix)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const int type = mParam->GetType();
    if (type != NParam::PARAM_UI_STRING && type != NParam::PARAM_STRING)
        return;
    HmiToParamBroker* broker = HmiToParamBroker::GetInstance();
    const NUIParam* ui = type == NParam::PARAM_UI_STRING ? dynamic_cast<const NUIParam*>(mParam) : nullptr;
    if (ui != nullptr)
        Place(label, ui->GetUILabel(), prefix + "UILabel");
    else
        label.value.clear();
    Place(currentValue, mParam->GetValue(), prefix + "Value");
    broker->WatchForEvent(prefix + "Value", mParam, &NParam::StaticSetValueAsString);
    if (ui != nullptr)
    {
        readonly.value = false;
        Place(disable, !ui->mEnabled, prefix + "Disable");
    }
    Place(defaultValue, mParam->GetDefaultValue(), prefix + "DefaultValue");
    __isset.defaultValue = true;
    broker->WatchForEvent(prefix + "DefaultValue", mParam, &NParam::StaticSetDefaultValueAsString);
    if (ui == nullptr)
        return;
    Place(visible, ui->mVisible, prefix + "Visible");
    __isset.visible = true;
    if (ui->mMinUserLevel != 0)
        WatchUserLevel();
}

void NUxString::Refresh(NObservable*, void*)
{
    const int type = mParam->GetType();
    if (type != NParam::PARAM_UI_STRING && type != NParam::PARAM_STRING)
        return;
    const NUIParam* ui = type == NParam::PARAM_UI_STRING ? dynamic_cast<const NUIParam*>(mParam) : nullptr;
    if (ui != nullptr)
        CreateUpdateIfNeeded(label, ui->GetUILabel());
    CreateUpdateIfNeeded(currentValue, mParam->GetValue());
    if (ui != nullptr)
        CreateUpdateIfNeeded(disable, NUxFields::Disabled(*ui));
    CreateUpdateIfNeeded(defaultValue, mParam->GetDefaultValue());
    if (ui != nullptr)
        CreateUpdateIfNeeded(visible, ui->mVisible);
}
