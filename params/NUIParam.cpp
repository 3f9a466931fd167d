/*
 * Stores the panel attributes and announces their changes through the parameter that the same
 * object also is. A setter compares first, then sets the observer filter, stores the value and
 * notifies; an equal value ends the call before the filter is touched. The single-word attributes
 * share ChangeAttribute, while the label takes the same steps under its own lock. The static
 * setters turn the panel's text into a value and call the matching member.
 */
#include "NUIParam.h"

#include "NIntParam.h"
#include "NParam.h"

NUIParam::NUIParam()
    : mVisible(true), mEnabled(true), mUnit(UNIT_NONE), mPrecision(2), mFormatOptions(0), mMinUserLevel(0),
      mLabelLock(), mUILabel()
{
}

NUIParam::NUIParam(const NUIParam& other) : NUIParam()
{
    *this = other;
}

NUIParam& NUIParam::operator=(const NUIParam& other)
{
    if (this == &other)
        return *this;
    mVisible = other.mVisible;
    mEnabled = other.mEnabled;
    mUnit = other.mUnit;
    mPrecision = other.mPrecision;
    mFormatOptions = other.mFormatOptions;
    mMinUserLevel = other.mMinUserLevel;
    // The label is fetched under the other object's lock before this one's is taken. The two locks
    // are never held together, so two threads assigning a pair of objects to each other cannot
    // deadlock.
    std::string label = other.GetUILabel();
    std::lock_guard<std::mutex> lock(mLabelLock);
    mUILabel = std::move(label);
    return *this;
}

NUIParam::~NUIParam() = default;

NParam* NUIParam::BeginAttributeChange()
{
    // Every panel kind is a parameter as well; the attribute change travels
    // through the parameter's observer list with the panel-attribute filter.
    NParam* param = dynamic_cast<NParam*>(this);
    // The cast gives null when the object is not a parameter; the attribute is then still stored,
    // but EndAttributeChange announces nothing.
    if (param != nullptr)
        param->SetNotificationFilter(OBSERVER_TYPE_UI);
    return param;
}

void NUIParam::EndAttributeChange(NParam* param)
{
    if (param == nullptr)
        return;
    param->SetChanged(nullptr);
    param->NotifyObservers();
}

// The member pointer selects the field, so one body serves the flags and the numbers; T must match
// the field's type exactly, hence the casts in the setters.
template <class T>
void NUIParam::ChangeAttribute(NAtomicValue<T> NUIParam::*field, T value)
{
    if (static_cast<T>(this->*field) == value)
        return;
    NParam* param = BeginAttributeChange();
    this->*field = value;
    EndAttributeChange(param);
}

void NUIParam::SetUILabel(std::string label)
{
    {
        std::lock_guard<std::mutex> lock(mLabelLock);
        if (mUILabel == label)
            return;
    }
    NParam* param = BeginAttributeChange();
    {
        // Held only for the store. An observer that calls GetUILabel during the notification below
        // would otherwise lock the same mutex twice.
        std::lock_guard<std::mutex> lock(mLabelLock);
        mUILabel = std::move(label);
    }
    EndAttributeChange(param);
}

void NUIParam::SetVisible(bool visible)
{
    ChangeAttribute(&NUIParam::mVisible, visible);
}

void NUIParam::SetEnabled(bool enabled)
{
    ChangeAttribute(&NUIParam::mEnabled, enabled);
}

void NUIParam::SetUnit(int unit)
{
    ChangeAttribute(&NUIParam::mUnit, static_cast<int32_t>(unit));
}

void NUIParam::SetPrecision(unsigned int precision)
{
    ChangeAttribute(&NUIParam::mPrecision, static_cast<uint32_t>(precision));
}

void NUIParam::SetFormatOptions(unsigned int options)
{
    ChangeAttribute(&NUIParam::mFormatOptions, static_cast<uint32_t>(options));
}

std::string NUIParam::GetUILabel() const
{
    std::lock_guard<std::mutex> lock(mLabelLock);
    return mUILabel;
}

const char* NUIParam::GetDisplayUnit()
{
    switch (mUnit)
    {
    case UNIT_MM:
        return "mm";
    case UNIT_DEGREE:
        // The degree sign as its two UTF-8 bytes.
        return "\xC2\xB0";
    case UNIT_RADIAN:
        return "rad";
    case UNIT_DIOPTRE:
        return "dpt";
    case UNIT_LBS:
        return "lbs";
    case UNIT_PERCENT:
        return "%";
    case UNIT_KRPM:
        return "kRPM";
    case UNIT_MM_PER_S:
        return "mm/s";
    case UNIT_M_PER_MIN:
        return "m/min";
    case UNIT_SECOND:
        return "s";
    // Covers UNIT_NONE, UNIT_NONE_4 and numbers outside the enumeration, which SetUnit accepts
    // unchecked.
    default:
        return "";
    }
}

bool NUIParam::IsFalseWord(const std::string& text)
{
    return text == "FALSE" || text == "false" || text == "False" || text == "0";
}

void NUIParam::StaticSetUILabel(NUIParam* param, std::string text)
{
    param->SetUILabel(text);
}

void NUIParam::StaticSetVisible(NUIParam* param, std::string text)
{
    param->SetVisible(!IsFalseWord(text));
}

void NUIParam::StaticSetDisabled(NUIParam* param, std::string text)
{
    // The text answers whether the widget is disabled, so a false word enables it: "0" gives
    // SetEnabled(true) and "1" gives SetEnabled(false).
    param->SetEnabled(IsFalseWord(text));
}

void NUIParam::StaticSetUnit(NUIParam* param, std::string text)
{
    param->SetUnit(NIntParam::ReadInt(text));
}

void NUIParam::StaticSetFormatOptions(NUIParam* param, std::string text)
{
    // A negative number wraps in the cast: "-1" becomes 4294967295.
    param->SetFormatOptions(static_cast<unsigned int>(NIntParam::ReadInt(text)));
}

void NUIParam::CopyUserLevel(const NUIParam& other)
{
    // Stored directly, so panel-attribute observers are not told of a new level by this call.
    mMinUserLevel = other.mMinUserLevel;
}
