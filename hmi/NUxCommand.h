#pragma once

#include <string>

#include "Actions_types.h"
#include "DataWidget_types.h"
#include "NUIButtonParam.h"
#include "NUxBinding.h"

// A panel button parameter as a SET_VALUE button: a press makes the panel write the
// button's action value either to the button's own value URI or, given a write
// target, to the current value of a page's string binding (its "Command").
class NUxCommand : public NUxBinding<UxCommand, NUIButtonParam>
{
public:
    NUxCommand();
    NUxCommand(NUIButtonParam* button, std::string base, UxDataString* target);
    NUxCommand(const NUxCommand& other);
    NUxCommand& operator=(const NUxCommand& other);
    ~NUxCommand() override;
    // The widget content of another binding, neither observing nor registering
    // anything: what the widget generator hands out.
    static NUxCommand UnboundCopy(NUxCommand& other) { return NUxCommand(other, Unbound{}); }

    void Initialize(std::string prefix) override;

protected:
    void Refresh(NObservable* source, void* data) override;

private:
    NUxCommand(NUxCommand& other, Unbound) : NUxBinding(other, Unbound{}) {}
    // Not owned: the widget of the page's string binding the button writes into.
    UxDataString* mTarget = nullptr;
};
