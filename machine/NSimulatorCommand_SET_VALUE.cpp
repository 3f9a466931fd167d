#include "NSimulatorCommand_SET_VALUE.h"

#include "NBoolParam.h"
#include "NStringParam.h"

NSimulatorCommand_SET_VALUE::NSimulatorCommand_SET_VALUE(NBoolParam* target, bool value, unsigned int delay,
                                                         std::string name)
    : NSimulatorCommand(delay, std::move(name)), mBoolTarget(target), mTextTarget(nullptr), mBoolValue(value)
{
}

NSimulatorCommand_SET_VALUE::NSimulatorCommand_SET_VALUE(NStringParam* target, std::string value, unsigned int delay,
                                                         std::string name)
    : NSimulatorCommand(delay, std::move(name)),
      mBoolTarget(nullptr),
      mTextTarget(target),
      mBoolValue(false),
      mTextValue(std::move(value))
{
}

void NSimulatorCommand_SET_VALUE::Execute()
{
    if (mBoolTarget != nullptr)
        mBoolTarget->SetValue(mBoolValue);
    if (mTextTarget != nullptr)
        mTextTarget->SetValue(mTextValue);
}
