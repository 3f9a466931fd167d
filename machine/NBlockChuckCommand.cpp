/*
 * Implements what the chuck commands have in common, whatever the variant. Each command refers to
 * a definition that holds its name, the state to request, the end state and three error ids.
 * CheckIsDone compares the end state with the chuck's parameters and throws if it is not reached,
 * while GetDoError and GetTimeoutError supply the other two errors. ExecuteCommand is left to the
 * variants.
 */
#include "NBlockChuckCommand.h"

#include "NBlockChuck.h"

const NBlockChuckCommand::Definition NBlockChuckCommand::EXTEND = {"COMMAND_EXTEND", "EXTENDED",     EndState::Extended,
                                                                   "ERR_NOT_EXTEND", "ERROR_EXTEND", "TIMEOUT_EXTEND"};
const NBlockChuckCommand::Definition NBlockChuckCommand::RETRACT = {
    "COMMAND_RETRACT", "RETRACTED", EndState::Retracted, "ERR_NOT_RETRACT", "ERROR_RETRACT", "TIMEOUT_RETRACT"};
const NBlockChuckCommand::Definition NBlockChuckCommand::MACHINE_TEST = {
    "COMMAND_MACHINE_TEST", "RETRACTED",          EndState::Retracted,
    "ERR_NOT_MACHINE_TEST", "ERROR_MACHINE_TEST", "TIMEOUT_MACHINE_TEST"};
// The I/O controller leaves its error state on "OFF"; it refuses any other name
// for a reset.
const NBlockChuckCommand::Definition NBlockChuckCommand::RESET = {"COMMAND_RESET", "OFF",         EndState::Off,
                                                                  "ERR_NOT_RESET", "ERROR_RESET", "TIMEOUT_RESET"};

// The chuck must not be null, as its owner and UID are read here. The definition is kept by
// reference and has to outlive the command, as the static ones do.
NBlockChuckCommand::NBlockChuckCommand(NBlockChuck* chuck, const Definition& definition)
    : NPartCommand(NUtils::NWStringID(&chuck->GetOwner(), definition.mCommandId), chuck->GetUID()), mChuck(chuck),
      mDefinition(definition)
{
}

void NBlockChuckCommand::InitIfNeeded() {}

void NBlockChuckCommand::PostExecution() {}

void NBlockChuckCommand::CheckIsDone()
{
    bool done = false;
    // Extend and retract test the same flag with opposite sense; reset looks at the reported state
    // instead and ignores the limit switches.
    switch (mDefinition.mEndState)
    {
    case EndState::Extended:
        done = mChuck->mIsExtended.GetValue();
        break;
    case EndState::Retracted:
        done = !mChuck->mIsExtended.GetValue();
        break;
    case EndState::Off:
        done = mChuck->mCurrentState.GetValue() == "OFF";
        break;
    }
    if (!done)
        throw NUtils::NWException(ChuckId(mDefinition.mNotDoneId));
}

void NBlockChuckCommand::CheckPrecondition() {}

int NBlockChuckCommand::GetTimeoutValueMS()
{
    // The same wait for every command; the chuck's extend and retract time-out settings do not
    // enter into it.
    return 5000;
}

void NBlockChuckCommand::ExecuteStop() {}

std::string NBlockChuckCommand::GetParentPartName()
{
    return std::string();
}

NUtils::NWStringID NBlockChuckCommand::GetDoError()
{
    return ChuckId(mDefinition.mDoErrorId);
}

NUtils::NWStringID NBlockChuckCommand::GetTimeoutError()
{
    return ChuckId(mDefinition.mTimeoutId);
}

NUtils::NWStringID NBlockChuckCommand::ChuckId(const char* id) const
{
    return NUtils::NWStringID(&mChuck->GetOwner(), id);
}
