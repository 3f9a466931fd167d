#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "NRangeParam.h"

// Double parameter with inclusive limits and a default. A move of up to 1e-6 is
// not a change: it is stored but nobody is notified.
class NDoubleParam : public NRangeParam<NDoubleParam, double>
{
public:
    // The argument is accepted for the callers' sake; a double parameter always
    // treats an empty value as invalid.
    explicit NDoubleParam(bool unused = true);

    // Stores the value; valid within the limits (NaN never is). Notifies a change
    // when notify is set, passes the value to a sharing partner when partner is
    // set, changed or not. The first flag has no effect.
    void SetValue(double value, bool flag = false, void* origin = nullptr, bool notify = true, bool partner = true);
    // The outcome of a run of SetValue calls that an owner observing this
    // parameter alone (no partner) worked out itself, stored at once and telling
    // nobody: the last value with the flags a store leaves, and with changed the
    // change mark as the run leaves it: still pending when the last change was
    // made without notification, otherwise cleared as by the notification.
    // Inline: a trace's resize stores thousands at a time.
    void StoreOutcome(double value, bool changed, bool pending)
    {
        const bool valid = mMinValue <= value && value <= mMaxValue;
        // A store of what the parameter holds changes nothing, also when the run
        // moved the value away and back on the way: the lock, a full fence on
        // every store, is skipped.
        if (!Holds(value, valid, false))
            StoreHeld(value, valid);
        if (!changed)
            return;
        SetChanged(nullptr);
        if (!pending)
            ClearChanged();
    }
    // The same for a run that starts with a copy (operator=) from a parameter:
    // limits, default, value and both flags as the copy and the stores after it
    // leave them, the copy's change notified.
    void StoreCopyOutcome(double value, double min, double max, double defaultValue, bool valid, bool empty,
                          bool pending);
    // As SetValue, never passing the value to the partner.
    void SetThisValue(double value, bool flag = false, void* origin = nullptr, bool notify = true);

    // The stored value, valid or not.
    double GetRawValue() const { return mValue; }
    // Whether storing to after from is a change: a move of more than 1e-6, or
    // into or out of NaN (no difference involving NaN compares greater).
    static bool IsChange(double from, double to)
    {
        return std::fabs(to - from) > 1e-6 || std::isnan(from) != std::isnan(to);
    }

    // Notifies, but leaves a sharing partner alone.
    void ResetToDefault() override;
    // "%f" of the value, valid or not.
    std::string ToString() const override;

    // Copies flags, value, limits and default; always notifies.
    NDoubleParam& operator=(const NDoubleParam& other);

    // The floating-point text form, as strtod reads it; no number gives 0.
    static double ReadDouble(const std::string& text);
    // The number the text starts with, as ReadDouble reads it; false when it starts
    // with none or with one that is not finite ("nan", "inf", "1e999").
    static bool ReadFinite(const std::string& text, double& number);
    // A finite number within the limits.
    std::string TextRefusal(const std::string& text) const override;

protected:
    // The refusal of a number outside the limits given, in the unit they are given in.
    static std::string OutsideLimits(double min, double max);

    // Already set, with this very value (bit for bit) and these flags.
    bool Holds(double value, bool valid, bool empty) const
    {
        // Only the owner writes these; a save may clear the set flag at any time,
        // after which it has written this very value, so none is lost by not
        // raising the flag again.
        const double held = mValue;
        return mSet.load(std::memory_order_relaxed) && mEmpty == empty && mValid == valid &&
               std::memcmp(&held, &value, sizeof value) == 0;
    }

private:
    // The value stored under the state lock as a store leaves it, set and not empty.
    void StoreHeld(double value, bool valid);
};
