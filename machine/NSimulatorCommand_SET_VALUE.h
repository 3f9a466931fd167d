#pragma once

#include <string>

#include "NSimulatorCommand.h"

class NBoolParam;
class NDoubleParam;
class NIntParam;
class NStringParam;

// Sets a parameter to a fixed value, through its normal setter, so that the
// parameter's observers react on the simulator thread. A null target is skipped.
class NSimulatorCommand_SET_VALUE : public NSimulatorCommand
{
public:
    NSimulatorCommand_SET_VALUE(NBoolParam* target, bool value, unsigned int delay, std::string name);
    NSimulatorCommand_SET_VALUE(NStringParam* target, std::string value, unsigned int delay, std::string name);
    NSimulatorCommand_SET_VALUE(NDoubleParam* target, double value, unsigned int delay, std::string name);
    NSimulatorCommand_SET_VALUE(NIntParam* target, int value, unsigned int delay, std::string name);

    void Execute() override;

private:
    NDoubleParam* mDoubleTarget = nullptr;
    NBoolParam* mBoolTarget = nullptr;
    NIntParam* mIntTarget = nullptr;
    NStringParam* mTextTarget = nullptr;
    bool mBoolValue = false;
    double mDoubleValue = 0.0;
    int mIntValue = 0;
    std::string mTextValue;
};
