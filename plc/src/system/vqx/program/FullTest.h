#pragma once

#include "stateMachine/StateMachine.h"
#include "stateMachine/Timer.h"
#include "system/vqx/logic/Chuck.h"
#include "system/vqx/logic/FootSwitch.h"
#include "system/vqx/logic/Light.h"

#include <string>

// A service program that cycles the machine endlessly while "RUN" is requested:
// retract, light on and up, extend, light down and off, pause. It steers the
// logic machines exactly as the application would.
class FullTest : public StateMachine
{
public:
    static inline const std::string STATE_RUN = "RUN";
    static inline const std::string STATE_1_RETRACTING = "RETRACTING";
    static inline const std::string STATE_3_LIGHT_ON = "LIGHT_ON";
    static inline const std::string STATE_4_EXTENDING = "EXTENDING";
    static inline const std::string STATE_5_EXTENDED = "EXTENDED";
    static inline const std::string STATE_6_LIGHT_OFF = "LIGHT_OFF";

    FullTest(Chuck* chuck, FootSwitch* footSwitch, Light* light);

    void ExecuteState(int level) override;

private:
    void Step();

    Chuck* mChuck;
    FootSwitch* mFootSwitch;
    Light* mLight;
    Timer mWait;
};
