/*
 * Gives a double parameter that works in radians a text form in degrees. Text and degree setters
 * convert on the way in and end in the inherited SetValue, while the string getters convert on the
 * way out. Limits are compared in radians and turned into degrees for the refusal message.
 */
#include "NAngleParam.h"

#include <locale>
#include <sstream>

namespace
{
std::string FormatDegrees(double radians)
{
    std::ostringstream text;
    // The classic locale keeps the decimal separator a point whatever the global locale is.
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed, std::ios::floatfield);
    text.precision(12);
    text << NAngle::RadiansToDegrees(radians);
    return text.str();
}
} // namespace

NAngleParam::NAngleParam(bool) : NDoubleParam(true)
{
    // NDoubleParam hands PARAM_DOUBLE to its base, so the type is replaced after that constructor
    // has run.
    mType = PARAM_ANGLE;
}

void NAngleParam::InitAngle(const NAngle& value, const NAngle& min, const NAngle& max, std::string name)
{
    Init(value.GetRadians(), min.GetRadians(), max.GetRadians(), name);
}

void NAngleParam::SetValueAsString(const std::string& text, bool, void*, bool)
{
    SetDegrees(ReadDouble(text));
}

void NAngleParam::SetDefaultValueAsString(const std::string& text)
{
    mDefaultValue = NAngle::DegreesToRadians(ReadDouble(text));
}

void NAngleParam::ResetToDefault()
{
    SetValue(mDefaultValue);
}

std::string NAngleParam::ToString() const
{
    return FormatDegrees(mValue);
}

std::string NAngleParam::GetDefaultToString() const
{
    return FormatDegrees(mDefaultValue);
}

std::string NAngleParam::TextRefusal(const std::string& text) const
{
    double degrees = 0;
    if (!ReadFinite(text, degrees))
        return "is not a number";
    const double radians = NAngle::DegreesToRadians(degrees);
    // With limits 0 to pi/2, the text "91" becomes about 1.588 and is refused as outside 0 to 90.
    if (radians < mMinValue || radians > mMaxValue)
        return OutsideLimits(NAngle::RadiansToDegrees(mMinValue), NAngle::RadiansToDegrees(mMaxValue));
    return std::string();
}

void NAngleParam::SetAngle(const NAngle& angle)
{
    SetValue(angle.GetRadians());
}

void NAngleParam::SetDegrees(double degrees, bool flag, void* origin, bool notify, bool partner)
{
    SetValue(NAngle::DegreesToRadians(degrees), flag, origin, notify, partner);
}

void NAngleParam::SetRadians(double radians, bool flag, void* origin, bool notify, bool partner)
{
    SetValue(radians, flag, origin, notify, partner);
}

double NAngleParam::GetDegrees() const
{
    return NAngle::RadiansToDegrees(GetValue());
}
