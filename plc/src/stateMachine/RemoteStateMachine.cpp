/*
 * Holds three values linked to the topics of a state machine elsewhere, and answers state
 * questions from these local copies without waiting for the other side. SetRequestedPartState only
 * records the request; callers follow progress through the current state.
 */
#include "stateMachine/RemoteStateMachine.h"

#include <vector>

RemoteStateMachine::RemoteStateMachine(const std::string& name, const std::string& remotePath)
    : DataGroup(name), mCurrentPartState("_currentState", ""), mRequestedPartState("_requestedState", ""),
      mLastError("_lastError", "")
{
    // Each value links to its own name below the remote path: "a/b" gives "a/b/_currentState".
    for (DataValueString* value : std::vector<DataValueString*>{&mCurrentPartState, &mRequestedPartState, &mLastError})
    {
        value->SetTopicLink(remotePath + "/" + value->GetName());
        AddValue(value);
    }
    // A placeholder until the real states arrive. Both texts are equal, so IsAtRequestedPartState
    // holds until one of them changes.
    mCurrentPartState.Set("UNKNOWN");
    mRequestedPartState.Set("UNKNOWN");
    mRequestedPartState.ListenToRemoteChanges(true);
}

std::string RemoteStateMachine::GetCurrentPartState()
{
    return mCurrentPartState.Get();
}

std::string RemoteStateMachine::GetRequestedPartState()
{
    return mRequestedPartState.Get();
}

void RemoteStateMachine::SetRequestedPartState(const std::string& state)
{
    mRequestedPartState.Set(state);
}

bool RemoteStateMachine::IsAtRequestedPartState()
{
    return mCurrentPartState.EqualTo(mRequestedPartState.Get());
}

bool RemoteStateMachine::IsCurrentPartStateIs(const std::string& state) const
{
    return mCurrentPartState.EqualTo(state);
}

bool RemoteStateMachine::IsRequestedPartStateIs(const std::string& state) const
{
    return mRequestedPartState.EqualTo(state);
}
