#pragma once

#include <string>

#include "DataWidget_types.h"
#include "NStringParam.h"
#include "NUxBinding.h"

// A text parameter (plain or with panel attributes) as a panel text widget. Pages
// expose their "Command" value through it, which their buttons write into.
class NUxString : public NUxBinding<UxDataString, NStringParam>
{
public:
    NUxString();
    NUxString(NStringParam* param, std::string base);
    NUxString(const NUxString& other);
    NUxString& operator=(const NUxString& other);
    ~NUxString() override;
    // The widget content of another binding, neither observing nor registering
    // anything: what the widget generator hands out.
    static NUxString UnboundCopy(NUxString& other) { return NUxString(other, Unbound{}); }

    void Initialize(std::string prefix) override;

protected:
    void Refresh(NObservable* source, void* data) override;

private:
    NUxString(NUxString& other, Unbound) : NUxBinding(other, Unbound{}) {}
};
