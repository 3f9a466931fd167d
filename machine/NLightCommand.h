#pragma once

#include <string>

#include "NPartCommand.h"

class NLight;

// What the light's commands of both variants share: their ids, the end state (on
// or off) they wait for and the 5 s time-out. The variants add how the command is
// carried out.
class NLightCommand : public NPartCommand
{
public:
    struct Definition
    {
        const char* mCommandId;
        // The end state: the light on, or off.
        bool mOn;
        const char* mNotDoneId;
        const char* mDoErrorId;
        const char* mTimeoutId;
    };

    NLightCommand(NLight* light, const Definition& definition);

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
    NLight* mLight;
    const Definition& mDefinition;

private:
    NUtils::NWStringID LightId(const char* id) const;
};
