#pragma once

#include "data/DataGroup.h"
#include "data/DataValueBoolean.h"
#include "io/IO_DIR.h"

#include <string>

class StateMachine;

// One digital line of a chip. The logic reads and sets the logical state, the
// chip driver the pin (hardware) state; a reversed point inverts between the two,
// so the logic never sees the polarity of the wiring.
class DigitalIO : public DataGroup
{
public:
    DigitalIO(const std::string& name, StateMachine* parent);
    ~DigitalIO() override = default;

    // The logical side; an output's pin follows at once.
    virtual void Set(bool value);
    virtual bool Get();
    virtual IO_DIR GetDirection();

    void SetReverse(bool reverse);
    bool IsReverse();
    void SetDirection(IO_DIR direction);
    bool IsAnInput();
    bool IsAnOutput();

    // The chip driver's side: a pin level read from the chip (inputs only) and
    // the level to drive.
    void Hardware_SetState(bool value);
    bool Hardware_GetState();

    StateMachine* GetParentStateMachine() const;

private:
    StateMachine* mParentStateMachine;
    DataValueBoolean mLogicalState;
    DataValueBoolean mHardwareState;
    DataValueBoolean mIsInput;
    DataValueBoolean mIsReverse;
};
