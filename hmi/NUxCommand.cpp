/*
 * Turns a panel button parameter into a command widget that writes a set value to a URI.
 * Initialize chooses that URI, registers with the broker and places the fields; Refresh later
 * updates label, disabled state, visibility and action value. The URI is chosen only in
 * Initialize, so the write target must be known before binding. Parameters of another type leave
 * the widget untouched.
 */
#include "NUxCommand.h"

#include <cstdio>

#include "HmiToParamBroker.h"

using NUxFields::CreateUpdateIfNeeded;
using NUxFields::Place;

NUxCommand::NUxCommand() = default;

NUxCommand::NUxCommand(NUIButtonParam* button, std::string base, UxDataString* target)
    : NUxBinding(button, std::move(base)), mTarget(target)
{
    Bind();
}

NUxCommand::NUxCommand(const NUxCommand& other) : NUxCommand()
{
    *this = other;
}

NUxCommand& NUxCommand::operator=(const NUxCommand& other)
{
    if (this != &other)
    {
        // The target goes first, so that an Initialize run during the base assignment already sees
        // it and picks the right URI.
        mTarget = other.mTarget;
        NUxBinding::operator=(other);
    }
    return *this;
}

NUxCommand::~NUxCommand()
{
    Unbind();
}

void NUxCommand::Initialize(std::string prefix)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mParam->GetType() != NParam::PARAM_UI_BUTTON)
        return;
    HmiToParamBroker* broker = HmiToParamBroker::GetInstance();
    Place(label, mParam->GetUILabel(), prefix + "UILabel");
    __isset.label = true;
    commandType = UxCommandType::SET_VALUE;
    if (mTarget != nullptr)
    {
        // The page's string binding registered this URI first and receives the
        // press; the button's own registration counts only where none did. Either
        // way the press is refused while the button is disabled or locked.
        __set_value_URI(mTarget->currentValue.value_URI);
        broker->WatchForEvent(value_URI, mParam, &NParam::StaticSetValueAsString);
        broker->GuardCommand(value_URI, mParam);
    }
    else
    {
        // Without a target the button receives its own press: prefix "P_" gives the URI "P_Value".
        __set_value_URI(prefix + "Value");
        broker->WatchForEvent(value_URI, mParam, &NUIButtonParam::StaticSetReceivedValue);
    }
    // This is the value the panel writes on a press, so a changed action value must reach the
    // widget, which Refresh sees to.
    Place(valueData, mParam->GetActionValue(), prefix + "ActionValue");
    __isset.valueData = true;
    Place(disable, !mParam->mEnabled, prefix + "Disable");
    __isset.disable = true;
    Place(visible, mParam->mVisible, prefix + "Visible");
    __isset.visible = true;
    if (mParam->mMinUserLevel != 0)
        WatchUserLevel();
}

void NUxCommand::Refresh(NObservable* source, void*)
{
    std::printf("NUxCommand::UpdateObserver\n%p | %p\n", static_cast<void*>(mParam), static_cast<void*>(source));
    std::fflush(stdout);
    if (mParam->GetType() != NParam::PARAM_UI_BUTTON)
        return;
    CreateUpdateIfNeeded(label, mParam->GetUILabel());
    CreateUpdateIfNeeded(disable, NUxFields::Disabled(*mParam));
    CreateUpdateIfNeeded(visible, mParam->mVisible);
    CreateUpdateIfNeeded(valueData, mParam->GetActionValue());
}
