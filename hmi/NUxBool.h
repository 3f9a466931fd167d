#pragma once

#include <string>

#include "DataWidget_types.h"
#include "NBoolParam.h"
#include "NUxBinding.h"

// A boolean parameter (plain or with panel attributes) as a panel switch widget.
class NUxBool : public NUxBinding<UxDataBool, NBoolParam>
{
public:
    NUxBool();
    NUxBool(NBoolParam* param, std::string base);
    // A copy binds itself to the same parameter and base URI.
    NUxBool(const NUxBool& other);
    NUxBool& operator=(const NUxBool& other);
    ~NUxBool() override;
    // The widget content of another binding, neither observing nor registering
    // anything: what the widget generator hands out.
    static NUxBool UnboundCopy(NUxBool& other) { return NUxBool(other, Unbound{}); }

    void Initialize(std::string prefix) override;

protected:
    void Refresh(NObservable* source, void* data) override;

private:
    NUxBool(NUxBool& other, Unbound) : NUxBinding(other, Unbound{}) {}
};
