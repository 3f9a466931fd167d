/*
 * Empty steps and fixed answers for a camera command; its id and both error ids are built with the
 * camera's owner.
 */
#include "NCameraCommand.h"

#include "NCamera.h"

// The camera is dereferenced here and again for each error id, so it must be non-null and outlive
// the command.
NCameraCommand::NCameraCommand(NCamera* camera, const char* commandId)
    : NPartCommand(NUtils::NWStringID(&camera->GetOwner(), commandId), camera->GetUID()), mCamera(camera)
{
}

void NCameraCommand::InitIfNeeded() {}

void NCameraCommand::PostExecution() {}

void NCameraCommand::CheckIsDone() {}

void NCameraCommand::CheckPrecondition() {}

int NCameraCommand::GetTimeoutValueMS()
{
    return 100;
}

void NCameraCommand::ExecuteStop() {}

std::string NCameraCommand::GetParentPartName()
{
    return std::string();
}

NUtils::NWStringID NCameraCommand::GetDoError()
{
    return NUtils::NWStringID(&mCamera->GetOwner(), "ERROR_TEST");
}

NUtils::NWStringID NCameraCommand::GetTimeoutError()
{
    return NUtils::NWStringID(&mCamera->GetOwner(), "TIMEOUT_TEST");
}
