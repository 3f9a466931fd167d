/*
 * Carries one typed value to one parameter. The constructor chosen by the target's type fills one
 * pointer and its value, the other pointers stay null, and Execute uses the pointers to tell which
 * setter to call.
 */
#include "NSimulatorCommand_SET_VALUE.h"

#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NStringParam.h"

// The target is kept as a bare pointer, so the parameter must exist until the entry has run or the
// simulator has stopped.
NSimulatorCommand_SET_VALUE::NSimulatorCommand_SET_VALUE(NBoolParam* target, bool value, unsigned int delay,
                                                         std::string name)
    : NSimulatorCommand(delay, std::move(name)), mBoolTarget(target), mBoolValue(value)
{
}

NSimulatorCommand_SET_VALUE::NSimulatorCommand_SET_VALUE(NStringParam* target, std::string value, unsigned int delay,
                                                         std::string name)
    : NSimulatorCommand(delay, std::move(name)), mTextTarget(target), mTextValue(std::move(value))
{
}

NSimulatorCommand_SET_VALUE::NSimulatorCommand_SET_VALUE(NDoubleParam* target, double value, unsigned int delay,
                                                         std::string name)
    : NSimulatorCommand(delay, std::move(name)), mDoubleTarget(target), mDoubleValue(value)
{
}

NSimulatorCommand_SET_VALUE::NSimulatorCommand_SET_VALUE(NIntParam* target, int value, unsigned int delay,
                                                         std::string name)
    : NSimulatorCommand(delay, std::move(name)), mIntTarget(target), mIntValue(value)
{
}

// An entry built with an int target and 5 fails the other three tests and calls only SetValue(5).
void NSimulatorCommand_SET_VALUE::Execute()
{
    if (mBoolTarget != nullptr)
        mBoolTarget->SetValue(mBoolValue);
    if (mDoubleTarget != nullptr)
        mDoubleTarget->SetValue(mDoubleValue);
    if (mIntTarget != nullptr)
        mIntTarget->SetValue(mIntValue);
    if (mTextTarget != nullptr)
        mTextTarget->SetValue(mTextValue);
}
