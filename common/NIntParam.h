#pragma once

#include <cstdint>
#include <string>

#include "NRangeParam.h"

// Integer parameter with inclusive limits and a default. Valid while the value
// lies within the limits; readers of an invalid parameter get the default.
class NIntParam : public NRangeParam<NIntParam, int32_t>
{
public:
    // The argument is accepted for the callers' sake; an integer parameter always
    // treats an empty value as invalid.
    explicit NIntParam(bool = true) : NRangeParam(PARAM_INT, INT32_MIN, INT32_MAX) {}

    // Notifies on a change and passes the value to a sharing partner. The three
    // trailing arguments have no effect. Inline: owners and the setup store set
    // thousands of values at start-up.
    void SetValue(int value, bool = false, void* = nullptr, bool = true)
    {
        StoreValue(value, nullptr, true);
        PassToPartner();
    }
    // As SetValue, but observers are not told: for an owner that observes the
    // parameter itself and must not re-enter its own update.
    void SetValueWithoutNotify(int value);

    void ResetToDefault() override;
    // "?" while not valid.
    std::string ToString() const override;

    // Copies flags, value, limits and default; always notifies.
    NIntParam& operator=(const NIntParam& other);

    // The integer text form: leading blanks, optional sign, digits up to the
    // first other character; no digits give 0; the low 32 bits are kept.
    static int ReadInt(const std::string& text);
    // A whole number within the limits, written so that ReadInt gives it: not
    // "12.5", "1e3" or a number past 32 bits, which ReadInt would cut.
    std::string TextRefusal(const std::string& text) const override;
    // Why the text is no whole number that ReadInt gives as written; empty when it is.
    static std::string WholeNumberRefusal(const std::string& text);
};
