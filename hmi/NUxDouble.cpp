/*
 * Places a double or angle parameter into the fields of a number widget and later sends the fields
 * that changed. Initialize fills the fields under URIs built from the prefix; Refresh compares a
 * new reading with them, so it relies on Initialize having run. Both take their numbers from
 * ShownValues, which keeps the conversion of an angle from radians in one place.
 */
#include "NUxDouble.h"

#include "HmiToParamBroker.h"
#include "NAngleParam.h"
#include "NUIParam.h"

using NUxFields::CreateUpdateIfNeeded;
using NUxFields::Place;

namespace
{
bool IsPanelKind(int type)
{
    return type == NParam::PARAM_UI_DOUBLE || type == NParam::PARAM_UI_ANGLE;
}

bool IsBound(int type)
{
    return IsPanelKind(type) || type == NParam::PARAM_DOUBLE || type == NParam::PARAM_ANGLE;
}
} // namespace

NUxDouble::NUxDouble() = default;

NUxDouble::NUxDouble(NDoubleParam* param, std::string base) : NUxBinding(param, std::move(base))
{
    // Called here and not in the base constructor, where a virtual call would not yet reach this
    // class's Initialize and Refresh.
    Bind();
}

// Starts from the default constructor and leaves the rest to the assignment, so both ways of
// copying follow one set of rules.
NUxDouble::NUxDouble(const NUxDouble& other) : NUxDouble()
{
    *this = other;
}

NUxDouble& NUxDouble::operator=(const NUxDouble& other)
{
    NUxBinding::operator=(other);
    return *this;
}

NUxDouble::~NUxDouble()
{
    Unbind();
}

NUxDouble::ShownNumbers NUxDouble::ShownValues(const NDoubleParam& param)
{
    // The cast decides by the object's real class, not by its type number. For an angle whose
    // upper limit is pi / 2, the panel gets 90 as the maximum.
    const NAngleParam* angle = dynamic_cast<const NAngleParam*>(&param);
    if (angle == nullptr)
        return {param.GetValue(), param.GetDefaultValue(), param.GetMinValue(), param.GetMaxValue()};
    // The default goes out in the degrees of its text form, the form the panel
    // writes back through the default's setter.
    return {angle->GetDegrees(), NDoubleParam::ReadDouble(angle->GetDefaultToString()),
            NUxFields::ToDegrees(angle->GetMinValue()), NUxFields::ToDegrees(angle->GetMaxValue())};
}

void NUxDouble::Initialize(std::string prefix)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const int type = mParam->GetType();
    // Another kind leaves the widget without any placed field; Refresh makes the same test and so
    // sends nothing for it.
    if (!IsBound(type))
        return;
    HmiToParamBroker* broker = HmiToParamBroker::GetInstance();
    NUIParam* ui = IsPanelKind(type) ? dynamic_cast<NUIParam*>(mParam) : nullptr;
    const ShownNumbers shown = ShownValues(*mParam);
    // A plain parameter has no label of its own, so it is shown under its name, as is a panel
    // parameter whose label is empty or "(none)".
    std::string labelText = ui != nullptr ? ui->GetUILabel() : std::string();
    if (labelText.empty() || labelText == "(none)")
        labelText = mParam->GetName();
    PlaceValueFields(prefix, ui, labelText, shown.value, shown.defaultValue, &Shown<&NUxDouble::ShownValue>,
                     &Shown<&NUxDouble::ShownDefault>);
    // The limits, like label, unit, visibility and enabled state, belong to the
    // application: the panel shows them but never writes them.
    Place(minValue, shown.minValue, prefix + "MinValue");
    Place(maxValue, shown.maxValue, prefix + "MaxValue");
    __isset.minValue = true;
    __isset.maxValue = true;
    if (ui != nullptr)
    {
        Place(unit, std::string(ui->GetDisplayUnit()), prefix + "Unit");
        __isset.unit = true;
        // A panel angle gets a unit but no default-position entry, and Refresh must make the same
        // distinction.
        if (type == NParam::PARAM_UI_DOUBLE)
        {
            Place(defaultPosEntry, NUxFields::DefaultPosEntry(*mParam), prefix + "DefaultPosEntry");
            __isset.defaultPosEntry = true;
            broker->WatchForEvent(prefix + "DefaultPosEntry", mParam, &NUIParam::StaticSetFormatOptions,
                                  &Shown<&NUxFields::DefaultPosEntry>);
        }
    }
    // A plain parameter gets 6 digits, as many decimals as TextOf writes.
    numDigits = static_cast<int8_t>(ui != nullptr ? static_cast<uint32_t>(ui->mPrecision) : 6u);
    // At level 0 the disable flag does not depend on the user, so there is nothing to watch.
    if (ui != nullptr && ui->mMinUserLevel != 0)
        WatchUserLevel();
}

void NUxDouble::Refresh(NObservable*, void*)
{
    const int type = mParam->GetType();
    if (!IsBound(type))
        return;
    NUIParam* ui = IsPanelKind(type) ? dynamic_cast<NUIParam*>(mParam) : nullptr;
    // Read once, so that all four numbers below come from the same call.
    const ShownNumbers shown = ShownValues(*mParam);
    RefreshValueFields(ui, shown.value, shown.defaultValue);
    CreateUpdateIfNeeded(minValue, shown.minValue);
    CreateUpdateIfNeeded(maxValue, shown.maxValue);
    if (ui == nullptr)
        return;
    CreateUpdateIfNeeded(unit, ui->GetDisplayUnit());
    CreateUpdateIfNeeded(visible, ui->mVisible);
    if (type == NParam::PARAM_UI_DOUBLE)
        CreateUpdateIfNeeded(defaultPosEntry, NUxFields::DefaultPosEntry(*mParam));
}
