#include "NFootSwitch_Simulated.h"

NFootSwitch_Simulated::NFootSwitch_Simulated(NBlockChuck* chuck) : NFootSwitch(chuck, "Simulated") {}

NFootSwitch_Simulated::~NFootSwitch_Simulated()
{
    // The thread runs this object's Execute: it ends before the object starts to go.
    StopAndJoin();
}
