#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "NAtomicValue.h"

class NParam;

// The panel attributes of a parameter: label, visibility, enabled state, unit,
// precision and format code. Each panel kind joins this class (first base) with a
// parameter kind (second base). A change of an attribute is announced only to the
// observers registered for panel-attribute changes (observer type 2), so it never
// marks settings as changed. The panel bindings read the fields directly; the
// panel's setter threads and the cycle change them while the bindings read, so
// each field is stored and read whole, and the label, which is no single word,
// is kept behind a lock of its own and read through GetUILabel.
class NUIParam
{
public:
    enum UNIT_TYPE : int32_t
    {
        UNIT_NONE = 0,
        UNIT_MM = 1,
        UNIT_DEGREE = 2,
        UNIT_RADIAN = 3,
        UNIT_NONE_4 = 4,
        UNIT_DIOPTRE = 5,
        UNIT_LBS = 6,
        UNIT_PERCENT = 7,
        UNIT_KRPM = 8,
        UNIT_MM_PER_S = 9,
        UNIT_M_PER_MIN = 10,
        UNIT_SECOND = 11
    };

    NUIParam();
    // A copy takes every attribute and tells nobody.
    NUIParam(const NUIParam& other);
    NUIParam& operator=(const NUIParam& other);
    // Abstract: only the panel kinds, which are parameters too, are built.
    virtual ~NUIParam() = 0;

    // Each setter does nothing when the value equals the stored one; otherwise it
    // stores it and notifies the parameter's type-2 observers with (param, null).
    // Value, flags and link of the parameter are not touched.
    virtual void SetUILabel(std::string label);
    virtual void SetVisible(bool visible);
    virtual void SetEnabled(bool enabled);
    virtual void SetUnit(int unit);
    virtual void SetPrecision(unsigned int precision);
    virtual void SetFormatOptions(unsigned int options);

    std::string GetUILabel() const;
    // The unit text of the unit code; static text, "" for codes without a unit.
    const char* GetDisplayUnit();

    // Setters of the panel bridge, called with the text the panel sent.
    static void StaticSetUILabel(NUIParam* param, std::string text);
    // Hidden for "FALSE", "false", "False" and "0" exactly; shown for any other text.
    static void StaticSetVisible(NUIParam* param, std::string text);
    // Enabled for the same false words; disabled for any other text.
    static void StaticSetDisabled(NUIParam* param, std::string text);
    // The text's decimal number as strtol reads it, cut to 32 bits; no number gives 0.
    static void StaticSetUnit(NUIParam* param, std::string text);
    static void StaticSetFormatOptions(NUIParam* param, std::string text);

    NAtomicValue<bool> mVisible;
    NAtomicValue<bool> mEnabled;
    NAtomicValue<int32_t> mUnit;
    NAtomicValue<uint32_t> mPrecision;
    // The numeric panel bindings report "DefaultPosEntry" true for every code but 1.
    NAtomicValue<uint32_t> mFormatOptions;
    // 0 = no restriction; the panel bindings disable the widget below this user level.
    NAtomicValue<uint32_t> mMinUserLevel;

protected:
    // Copies the minimum user level, which has no setter of its own.
    void CopyUserLevel(const NUIParam& other);

private:
    template <class T>
    void ChangeAttribute(NAtomicValue<T> NUIParam::*field, T value);
    // Tells the parameter's panel-attribute observers; the filter is set before
    // the attribute is stored, as every subject does.
    NParam* BeginAttributeChange();
    void EndAttributeChange(NParam* param);

    mutable std::mutex mLabelLock;
    std::string mUILabel;

    static bool IsFalseWord(const std::string& text);
};
