/*
 * Places a string parameter into the fields of a text widget and sends later changes. Initialize
 * and Refresh accept the same two kinds, plain and panel, and pass the text and its default to the
 * shared value-field code of the binding base.
 */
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
    const NUIParam* ui = type == NParam::PARAM_UI_STRING ? dynamic_cast<const NUIParam*>(mParam) : nullptr;
    // The two reader functions serve the value and the default in that order; swapping them would
    // pair each field with the other's text.
    PlaceValueFields(prefix, ui, ui != nullptr ? ui->GetUILabel() : std::string(), mParam->GetValue(),
                     mParam->GetDefaultValue(), &Shown<&NStringParam::GetValue>,
                     &Shown<&NStringParam::GetDefaultValue>);
    if (ui != nullptr && ui->mMinUserLevel != 0)
        WatchUserLevel();
}

void NUxString::Refresh(NObservable*, void*)
{
    const int type = mParam->GetType();
    if (type != NParam::PARAM_UI_STRING && type != NParam::PARAM_STRING)
        return;
    const NUIParam* ui = type == NParam::PARAM_UI_STRING ? dynamic_cast<const NUIParam*>(mParam) : nullptr;
    RefreshValueFields(ui, mParam->GetValue(), mParam->GetDefaultValue());
    // Visibility is a panel attribute, so a plain string has none to compare.
    if (ui != nullptr)
        CreateUpdateIfNeeded(visible, ui->mVisible);
}
