/*
 * Places an integer parameter into the fields of a number widget and sends later changes.
 * Initialize fills the fields under their URIs and names the setters and readers for what the
 * panel may write; Refresh reads the parameter again and publishes only the differences. Both
 * handle a plain integer as the common part and leave early before the fields that need panel
 * attributes.
 */
#include "NUxInteger.h"

#include "HmiToParamBroker.h"
#include "NUIParam.h"

using NUxFields::CreateUpdateIfNeeded;
using NUxFields::Place;

NUxInteger::NUxInteger() = default;

NUxInteger::NUxInteger(NIntParam* param, std::string base) : NUxBinding(param, std::move(base))
{
    Bind();
}

NUxInteger::NUxInteger(const NUxInteger& other) : NUxInteger()
{
    *this = other;
}

NUxInteger& NUxInteger::operator=(const NUxInteger& other)
{
    NUxBinding::operator=(other);
    return *this;
}

NUxInteger::~NUxInteger()
{
    Unbind();
}

void NUxInteger::Initialize(std::string prefix)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const int type = mParam->GetType();
    // The type number gates both this method and Refresh; a kind added here must be added there
    // too, or its fields would be placed but not updated.
    if (type != NParam::PARAM_UI_INT && type != NParam::PARAM_INT)
        return;
    // Stays null for a plain integer, and the code below uses it as the mark of a panel parameter.
    NUIParam* ui = type == NParam::PARAM_UI_INT ? dynamic_cast<NUIParam*>(mParam) : nullptr;
    // A plain integer passes an empty label; unlike NUxDouble, this class does not put the
    // parameter's name in its place.
    PlaceValueFields(prefix, ui, ui != nullptr ? ui->GetUILabel() : std::string(), mParam->GetValue(),
                     mParam->GetDefaultValue(), &Shown<&NIntParam::GetValue>, &Shown<&NIntParam::GetDefaultValue>);
    // The limits, like label, unit, visibility and enabled state, belong to the
    // application: the panel shows them but never writes them.
    Place(minValue, mParam->GetMinValue(), prefix + "MinValue");
    Place(maxValue, mParam->GetMaxValue(), prefix + "MaxValue");
    __isset.minValue = true;
    __isset.maxValue = true;
    if (ui == nullptr)
        return;
    Place(unit, std::string(ui->GetDisplayUnit()), prefix + "Unit");
    __isset.unit = true;
    Place(defaultPosEntry, NUxFields::DefaultPosEntry(*mParam), prefix + "DefaultPosEntry");
    __isset.defaultPosEntry = true;
    // This field, unlike the limits, can be written by the panel, so its URI is registered with a
    // setter and a reader.
    HmiToParamBroker::GetInstance()->WatchForEvent(
        prefix + "DefaultPosEntry", mParam, &NUIParam::StaticSetFormatOptions, &Shown<&NUxFields::DefaultPosEntry>);
    if (ui->mMinUserLevel != 0)
        WatchUserLevel();
}

void NUxInteger::Refresh(NObservable*, void*)
{
    const int type = mParam->GetType();
    if (type != NParam::PARAM_UI_INT && type != NParam::PARAM_INT)
        return;
    NUIParam* ui = type == NParam::PARAM_UI_INT ? dynamic_cast<NUIParam*>(mParam) : nullptr;
    // The source is not looked at: whichever notification arrives, every field is compared, and
    // equal ones send nothing.
    RefreshValueFields(ui, mParam->GetValue(), mParam->GetDefaultValue());
    CreateUpdateIfNeeded(minValue, mParam->GetMinValue());
    CreateUpdateIfNeeded(maxValue, mParam->GetMaxValue());
    if (ui == nullptr)
        return;
    CreateUpdateIfNeeded(unit, ui->GetDisplayUnit());
    CreateUpdateIfNeeded(visible, ui->mVisible);
    CreateUpdateIfNeeded(defaultPosEntry, NUxFields::DefaultPosEntry(*mParam));
}
