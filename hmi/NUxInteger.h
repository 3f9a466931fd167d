#pragma once

#include <string>

#include "DataWidget_types.h"
#include "NIntParam.h"
#include "NUxBinding.h"

// An integer parameter (plain or with panel attributes) as a panel number widget
// with limits and, for the panel kind, unit and default-position entry.
class NUxInteger : public NUxBinding<UxDataInt, NIntParam>
{
public:
    NUxInteger();
    NUxInteger(NIntParam* param, std::string base);
    NUxInteger(const NUxInteger& other);
    NUxInteger& operator=(const NUxInteger& other);
    ~NUxInteger() override;
    // The widget content of another binding, neither observing nor registering
    // anything: what the widget generator hands out.
    static NUxInteger UnboundCopy(NUxInteger& other) { return NUxInteger(other, Unbound{}); }

    void Initialize(std::string prefix) override;

protected:
    void Refresh(NObservable* source, void* data) override;

private:
    NUxInteger(NUxInteger& other, Unbound) : NUxBinding(other, Unbound{}) {}
};
