#pragma once

#include "NFootSwitch.h"
#include "NIoDataBoolean.h"
#include "NIoDataString.h"

#include "data/DataValueString.h"

// The real foot switch: receives the pedal and the kept press through the values
// of its group "footSwitch".
class NFootSwitch_RevA : public NFootSwitch
{
public:
    // Builds the synchronised values.
    explicit NFootSwitch_RevA(NBlockChuck* chuck);
    ~NFootSwitch_RevA() override;

protected:
    // Requests "CLEARED" and sends it even when it is the request last sent: the
    // controller turns its own request back once it keeps a new press.
    void ClearKeptPress() override;

private:
    NIoDataBoolean mIsPressedValue;
    NIoDataString mCurrentStateValue;
    NIoDataString mRequestedStateValue;
    DataValueString mLastErrorValue;
};
