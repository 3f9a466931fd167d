#pragma once

#include <string>

#include "NAngle.h"
#include "NDoubleParam.h"

// A double parameter kept in radians (value, limits and default) whose text form
// is in degrees, both for the value and for the default.
class NAngleParam : public NDoubleParam
{
public:
    explicit NAngleParam(bool unused = true);

    // Init with the three angles in radians; the default becomes the value.
    virtual void InitAngle(const NAngle& value, const NAngle& min, const NAngle& max, std::string name);

    // Reads degrees and stores radians, notifying and updating the partner.
    void SetValueAsString(const std::string& text, bool flag, void* origin, bool notify) override;
    // Reads degrees (setup files, panel) and stores the default in radians.
    void SetDefaultValueAsString(const std::string& text) override;
    // Stores the default, notifying and updating the partner.
    void ResetToDefault() override;
    // Degrees with 12 decimals, valid or not (45.000000000000 for pi/4).
    std::string ToString() const override;
    // The default in degrees, in the same form as ToString, so that the text
    // round-trips through SetDefaultValueAsString and SetValueAsString.
    std::string GetDefaultToString() const override;
    // A finite number of degrees within the limits.
    std::string TextRefusal(const std::string& text) const override;

    void SetAngle(const NAngle& angle);
    void SetDegrees(double degrees, bool flag = false, void* origin = nullptr, bool notify = true, bool partner = true);
    void SetRadians(double radians, bool flag = false, void* origin = nullptr, bool notify = true, bool partner = true);
    // (value when valid, otherwise default) in degrees.
    double GetDegrees() const;
};
