#pragma once

#include <cstdint>
#include <string>

#include "NParam.h"

// Integer parameter with inclusive limits and a default. Valid while the value
// lies within the limits; readers of an invalid parameter get the default.
class NIntParam : public NParam
{
public:
    // The argument is accepted for the callers' sake; an integer parameter always
    // treats an empty value as invalid.
    explicit NIntParam(bool unused = true);

    // Sets name and limits, stores the current value again against the new limits
    // (no notification), then stores the value (notifying on a change) and makes
    // it the default.
    virtual void Init(int value, int min, int max, std::string name);

    // Notifies on a change and passes the value to a sharing partner. The three
    // trailing arguments have no effect.
    void SetValue(int value, bool flag = false, void* origin = nullptr, bool notify = true);
    // As SetValue, but observers are not told: for an owner that observes the
    // parameter itself and must not re-enter its own update.
    void SetValueWithoutNotify(int value);

    // The value when valid, otherwise the default.
    int GetValue() const;
    int GetMinValue() const;
    int GetMaxValue() const;
    int GetDefaultValue() const;

    bool IsValid() const override;
    void SetValueAsString(const std::string& text, bool flag, void* origin, bool notify) override;
    void SetDefaultValueAsString(const std::string& text) override;
    bool IsSetToDefault() const override;
    void ResetToDefault() override;
    std::string GetDefaultToString() const override;
    // "?" while not valid.
    std::string ToString() const override;
    void UpdateFromLink() override;
    void AutoEnableLink() override;
    void WriteObject(std::shared_ptr<NUtils::NOutputStream> stream) override;
    void ReadObject(std::shared_ptr<NUtils::NInputStream> stream) override;

    // Copies flags, value, limits and default; always notifies.
    NIntParam& operator=(const NIntParam& other);

    // Limit setters of the panel bridge: no revalidation, no notification.
    static void StaticSetMinValue(NIntParam* param, std::string text);
    static void StaticSetMaxValue(NIntParam* param, std::string text);

    // The integer text form: leading blanks, optional sign, digits up to the
    // first other character; no digits give 0; the low 32 bits are kept.
    static int ReadInt(const std::string& text);

protected:
    // Store frame without the partner step; true when the value changed.
    bool StoreValue(int value, bool notify = true);

    // Stores the other's value, limits and flags under the state lock, as read
    // under the other's: the copy part of the copy assignments.
    void CopyState(const NIntParam& other);

    NAtomicValue<int32_t> mValue;
    NAtomicValue<int32_t> mMinValue;
    NAtomicValue<int32_t> mMaxValue;
    NAtomicValue<int32_t> mDefaultValue;
};
