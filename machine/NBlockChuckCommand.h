#pragma once

#include <string>

#include "NPartCommand.h"

class NBlockChuck;

// What the chuck's commands of both variants share: their ids, the end state they
// wait for and the 5 s time-out of the wait. The variants add how the command is
// carried out.
class NBlockChuckCommand : public NPartCommand
{
public:
    enum class EndState
    {
        Extended,
        Retracted,
        Off
    };

    struct Definition
    {
        const char* mCommandId;
        // The state requested of the I/O controller.
        const char* mRequest;
        EndState mEndState;
        const char* mNotDoneId;
        const char* mDoErrorId;
        const char* mTimeoutId;
    };

    static const Definition EXTEND;
    static const Definition RETRACT;
    // Ends retracted, but follows no part parameter: its wait always runs to the
    // time-out and the last check decides.
    static const Definition MACHINE_TEST;
    static const Definition RESET;

    NBlockChuckCommand(NBlockChuck* chuck, const Definition& definition);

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
    NBlockChuck* mChuck;
    const Definition& mDefinition;

private:
    NUtils::NWStringID ChuckId(const char* id) const;
};
