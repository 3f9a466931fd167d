#pragma once

#include <string>

#include "NPartCommand.h"

class NCamera;

// What every camera command shares: it checks nothing and waits for nothing, so
// it is done as soon as its action has run; errors carry the camera's ids
// "ERROR_TEST" and "TIMEOUT_TEST".
class NCameraCommand : public NPartCommand
{
public:
    NCameraCommand(NCamera* camera, const char* commandId);

    void InitIfNeeded() override;
    void PostExecution() override;
    void CheckIsDone() override;
    void CheckPrecondition() override;
    int GetTimeoutValueMS() override;
    void ExecuteStop() override;
    std::string GetParentPartName() override;
    NUtils::NWStringID GetDoError() override;
    NUtils::NWStringID GetTimeoutError() override;

protected:
    NCamera* mCamera;
};
