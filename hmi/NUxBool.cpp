#include "NUxBool.h"

#include "HmiToParamBroker.h"
#include "NUIParam.h"

using NUxFields::CreateUpdateIfNeeded;
using NUxFields::Place;

NUxBool::NUxBool() = default;

NUxBool::NUxBool(NBoolParam* param, std::string base) : NUxBinding(param, std::move(base))
{
    Bind();
}

NUxBool::NUxBool(const NUxBool& other) : NUxBool()
{
    *this = other;
}

NUxBool& NUxBool::operator=(const NUxBool& other)
{
    NUxBinding::operator=(other);
    return *this;
}

NUxBool::~NUxBool()
{
    Unbind();
}

void NUxBool::Initialize(std::string prefix)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const int type = mParam->GetType();
    if (type != NParam::PARAM_UI_BOOL && type != NParam::PARAM_BOOL)
        return;
    HmiToParamBroker* broker = HmiToParamBroker::GetInstance();
    const NUIParam* ui = type == NParam::PARAM_UI_BOOL ? dynamic_cast<const NUIParam*>(mParam) : nullptr;
    if (ui != nullptr)
        Place(label, ui->GetUILabel(), prefix + "UILabel");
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

void NUxBool::Refresh(NObservable*, void*)
{
    const int type = mParam->GetType();
    if (type != NParam::PARAM_UI_BOOL && type != NParam::PARAM_BOOL)
        return;
    const NUIParam* ui = type == NParam::PARAM_UI_BOOL ? dynamic_cast<const NUIParam*>(mParam) : nullptr;
    if (ui != nullptr)
        CreateUpdateIfNeeded(label, ui->GetUILabel());
    CreateUpdateIfNeeded(currentValue, mParam->GetValue());
    if (ui != nullptr)
        CreateUpdateIfNeeded(disable, NUxFields::Disabled(*ui));
    CreateUpdateIfNeeded(defaultValue, mParam->GetDefaultValue());
    if (ui != nullptr)
        CreateUpdateIfNeeded(visible, ui->mVisible);
}
