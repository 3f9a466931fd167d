#pragma once

#include "data/DataGroup.h"
#include "data/DataValueString.h"

#include <string>

// A local mirror of another program's state machine: through topic links its
// current state and last error arrive here, and a local request reaches the
// remote machine's "_requestedState".
class RemoteStateMachine : public DataGroup
{
public:
    RemoteStateMachine(const std::string& name, const std::string& remotePath);
    ~RemoteStateMachine() override = default;

    std::string GetCurrentPartState();
    std::string GetRequestedPartState();
    void SetRequestedPartState(const std::string& state);
    bool IsAtRequestedPartState();
    bool IsCurrentPartStateIs(const std::string& state) const;
    bool IsRequestedPartStateIs(const std::string& state) const;

private:
    DataValueString mCurrentPartState;
    DataValueString mRequestedPartState;
    DataValueString mLastError;
};
