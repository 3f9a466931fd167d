#pragma once

#include <string>

#include "DataWidget_types.h"
#include "NDoubleParam.h"
#include "NUxBinding.h"

// A double parameter (plain or with panel attributes) as a panel number widget.
// An angle parameter is shown in degrees: its value, default and limits, which it
// holds in radians.
class NUxDouble : public NUxBinding<UxDataDouble, NDoubleParam>
{
public:
    NUxDouble();
    NUxDouble(NDoubleParam* param, std::string base);
    NUxDouble(const NUxDouble& other);
    NUxDouble& operator=(const NUxDouble& other);
    ~NUxDouble() override;
    // The widget content of another binding, neither observing nor registering
    // anything: what the widget generator hands out.
    static NUxDouble UnboundCopy(NUxDouble& other) { return NUxDouble(other, Unbound{}); }

    void Initialize(std::string prefix) override;

protected:
    void Refresh(NObservable* source, void* data) override;

private:
    NUxDouble(NUxDouble& other, Unbound) : NUxBinding(other, Unbound{}) {}
    // What the panel shows of the parameter, in degrees for an angle.
    struct ShownNumbers
    {
        double value;
        double defaultValue;
        double minValue;
        double maxValue;
    };
    static ShownNumbers ShownValues(const NDoubleParam& param);
    static double ShownValue(const NDoubleParam& param) { return ShownValues(param).value; }
    static double ShownDefault(const NDoubleParam& param) { return ShownValues(param).defaultValue; }
};
