/*
 * Fills a switch widget from a boolean parameter and keeps it current. Initialize places the
 * fields under a URI prefix, and Refresh brings them up to date from the parameter. Both take the
 * plain and the panel kind and leave the widget alone for another type; label, visibility and user
 * level come in only with the panel kind. Copying goes through assignment.
 */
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
    const NUIParam* ui = type == NParam::PARAM_UI_BOOL ? dynamic_cast<const NUIParam*>(mParam) : nullptr;
    PlaceValueFields(prefix, ui, ui != nullptr ? ui->GetUILabel() : std::string(), mParam->GetValue(),
                     mParam->GetDefaultValue(), &Shown<&NBoolParam::GetValue>, &Shown<&NBoolParam::GetDefaultValue>);
    // The user level is watched only for a panel parameter with a non-zero minimum; for the plain
    // kind ui is null.
    if (ui != nullptr && ui->mMinUserLevel != 0)
        WatchUserLevel();
}

void NUxBool::Refresh(NObservable*, void*)
{
    const int type = mParam->GetType();
    if (type != NParam::PARAM_UI_BOOL && type != NParam::PARAM_BOOL)
        return;
    const NUIParam* ui = type == NParam::PARAM_UI_BOOL ? dynamic_cast<const NUIParam*>(mParam) : nullptr;
    RefreshValueFields(ui, mParam->GetValue(), mParam->GetDefaultValue());
    if (ui != nullptr)
        CreateUpdateIfNeeded(visible, ui->mVisible);
}
