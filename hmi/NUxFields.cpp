/*
 * Shared helpers that build field prefixes, turn values into text and send changed fields to the
 * panel. A change passes from CreateUpdateIfNeeded, which drops equal values, to Update, which
 * stores the value and publishes its text under the field's URI.
 */
#include "NUxFields.h"

#include <cmath>

#include "NObserver.h"
#include "NParam.h"
#include "NUIParam.h"
#include "NUserManagement.h"
#include "ParamToHmiBroker.h"

namespace NUxFields
{
namespace
{
template <class Wrapper, class Value>
void Update(Wrapper& field, const Value& value)
{
    // Stored before the URI is tested, so a field without one still holds the current value and
    // the next comparison is made against it.
    field.value = value;
    if (!field.__isset.value_URI || field.value_URI.empty())
        return;
    ParamToHmiBroker::GetInstance()->PublishEvent(field.value_URI, TextOf(value));
}
} // namespace

std::string TextOf(bool value)
{
    return value ? "true" : "false";
}

std::string TextOf(int32_t value)
{
    return std::to_string(value);
}

std::string TextOf(double value)
{
    return std::to_string(value);
}

std::string TextOf(const std::string& value)
{
    return value;
}

UxString Text(const std::string& value)
{
    UxString text;
    text.value = value;
    return text;
}

UxBool Flag(bool value)
{
    UxBool flag;
    flag.value = value;
    return flag;
}

std::string Prefix(const std::string& base, const NParam& param)
{
    return base + "_" + param.GetName() + "_";
}

void CreateUpdateIfNeeded(UxBool& field, bool value)
{
    if (field.value != value)
        Update(field, value);
}

void CreateUpdateIfNeeded(UxInteger& field, int32_t value)
{
    if (field.value != value)
        Update(field, value);
}

void CreateUpdateIfNeeded(UxDouble& field, double value)
{
    // Compared exactly, not by the text: a step from 0.1234561 to 0.1234562 is published although
    // both read "0.123456".
    if (field.value != value)
        Update(field, value);
}

void CreateUpdateIfNeeded(UxString& field, const std::string& value)
{
    if (field.value != value)
        Update(field, value);
}

bool Disabled(const NUIParam& ui)
{
    // Level 0 asks for no particular user, so the user management is not consulted.
    if (ui.mMinUserLevel == 0)
        return !ui.mEnabled;
    const int level = NUserManagement::GetInstance()->UserLevel.GetValue();
    return !ui.mEnabled || static_cast<uint32_t>(level) < ui.mMinUserLevel;
}

bool DefaultPosEntry(const NParam& param)
{
    const NUIParam* ui = dynamic_cast<const NUIParam*>(&param);
    // A parameter without panel attributes has no format options and gets the entry.
    return ui == nullptr || ui->mFormatOptions != 1;
}

void WatchUserLevel(NObserver* observer)
{
    NUserManagement::GetInstance()->UserLevel.AddObserver(observer, OBSERVER_TYPE_UI);
}

void UnwatchUserLevel(NObserver* observer)
{
    NUserManagement::GetInstance()->UserLevel.RemoveObserver(observer);
}

double ToDegrees(double radians)
{
    // A full turn of 2 * pi gives 360, so pi / 2 gives 90.
    return radians * 360.0 / (2.0 * M_PI);
}
} // namespace NUxFields
