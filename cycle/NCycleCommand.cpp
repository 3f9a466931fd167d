/*
 * Gives the command's parameters their start values and ranges and collects them in one group,
 * which AttachCommand puts under the cycle's own.
 */
#include "NCycleCommand.h"

#include "NCycleLimits.h"

namespace
{
using NCycleLimits::kDoubleLimit;
using NCycleLimits::kIntLimit;
} // namespace

NCycleCommand::NCycleCommand() : mGroup("command", nullptr, 0)
{
    // The start id 0 is also ShowScreen, so the id alone does not tell that a command waits;
    // newCommand does. The range is symmetric, which leaves out -2147483648.
    commandId.Init(0, -kIntLimit, kIntLimit, "commandId");
    intParameterA.Init(0, -kIntLimit, kIntLimit, "intParameterA");
    intParameterB.Init(0, -kIntLimit, kIntLimit, "intParameterB");
    intParameterC.Init(0, -kIntLimit, kIntLimit, "intParameterC");
    doubleParameterA.Init(0, -kDoubleLimit, kDoubleLimit, "doubleParameterA");
    doubleParameterB.Init(0, -kDoubleLimit, kDoubleLimit, "doubleParameterB");
    doubleParameterC.Init(0, -kDoubleLimit, kDoubleLimit, "doubleParameterC");
    stringParameterA.Init("", "stringParameterA");
    newCommand.Init(false, "newCommand");

    for (NParam* param :
         std::initializer_list<NParam*>{&commandId, &intParameterA, &intParameterB, &intParameterC, &doubleParameterA,
                                        &doubleParameterB, &doubleParameterC, &stringParameterA, &newCommand})
        mGroup.Add(param);
}

NCycleCommand::~NCycleCommand() = default;
