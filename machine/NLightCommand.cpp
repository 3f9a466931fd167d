/*
 * Common half of the light's commands: a variant's ExecuteCommand starts the switching, and
 * CheckIsDone judges the result by mIsOn alone.
 */
#include "NLightCommand.h"

#include "NLight.h"

// The definition is kept by reference and must outlive the command; the variants pass file-level
// constants.
NLightCommand::NLightCommand(NLight* light, const Definition& definition)
    : NPartCommand(NUtils::NWStringID(&light->GetOwner(), definition.mCommandId), light->GetUID()), mLight(light),
      mDefinition(definition)
{
}

void NLightCommand::InitIfNeeded() {}

void NLightCommand::PostExecution() {}

void NLightCommand::CheckIsDone()
{
    // Returning without an exception means the light has reached the wanted end state.
    if (mLight->mIsOn.GetValue() != mDefinition.mOn)
        throw NUtils::NWException(LightId(mDefinition.mNotDoneId));
}

void NLightCommand::CheckPrecondition() {}

int NLightCommand::GetTimeoutValueMS()
{
    return 5000;
}

void NLightCommand::ExecuteStop() {}

std::string NLightCommand::GetParentPartName()
{
    return std::string();
}

NUtils::NWStringID NLightCommand::GetDoError()
{
    return LightId(mDefinition.mDoErrorId);
}

NUtils::NWStringID NLightCommand::GetTimeoutError()
{
    return LightId(mDefinition.mTimeoutId);
}

NUtils::NWStringID NLightCommand::LightId(const char* id) const
{
    return NUtils::NWStringID(&mLight->GetOwner(), id);
}
