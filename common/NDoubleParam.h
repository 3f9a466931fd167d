#pragma once

#include <string>

#include "NParam.h"

// Double parameter with inclusive limits and a default. A move of up to 1e-6 is
// not a change: it is stored but nobody is notified.
class NDoubleParam : public NParam
{
public:
    // The argument is accepted for the callers' sake; a double parameter always
    // treats an empty value as invalid.
    explicit NDoubleParam(bool unused = true);

    // As NIntParam::Init: limits, the current value stored again, then the value
    // (notifying on a change) which also becomes the default.
    virtual void Init(double value, double min, double max, std::string name);

    // Stores the value; valid within the limits (NaN never is). Notifies a change
    // when notify is set, passes the value to a sharing partner when partner is
    // set, changed or not. The first flag has no effect.
    void SetValue(double value, bool flag = false, void* origin = nullptr, bool notify = true,
                  bool partner = true);
    // As SetValue, never passing the value to the partner.
    void SetThisValue(double value, bool flag = false, void* origin = nullptr, bool notify = true);

    // The value when valid, otherwise the default. Inline and final below:
    // traces read thousands of these per pass.
    double GetValue() const { return IsValid() ? mValue : mDefaultValue; }
    // The stored value, valid or not.
    double GetRawValue() const;
    double GetMinValue() const;
    double GetMaxValue() const;
    double GetDefaultValue() const;

    bool IsValid() const final { return mValid; }
    void SetValueAsString(const std::string& text, bool flag, void* origin, bool notify) override;
    void SetDefaultValueAsString(const std::string& text) override;
    bool IsSetToDefault() const override;
    // Notifies, but leaves a sharing partner alone.
    void ResetToDefault() override;
    std::string GetDefaultToString() const override;
    // "%f" of the value, valid or not.
    std::string ToString() const override;
    void UpdateFromLink() override;
    void AutoEnableLink() override;
    void WriteObject(std::shared_ptr<NUtils::NOutputStream> stream) override;
    void ReadObject(std::shared_ptr<NUtils::NInputStream> stream) override;

    // Copies flags, value, limits and default; always notifies.
    NDoubleParam& operator=(const NDoubleParam& other);

    // Limit setters of the panel bridge: no revalidation, no notification.
    static void StaticSetMinValue(NDoubleParam* param, std::string text);
    static void StaticSetMaxValue(NDoubleParam* param, std::string text);

    // The floating-point text form, as strtod reads it; no number gives 0.
    static double ReadDouble(const std::string& text);

protected:
    // Store frame without the partner step; true when the value changed.
    bool StoreValue(double value, void* origin, bool notify);

    double mValue;
    double mMinValue;
    double mMaxValue;
    double mDefaultValue;
};
