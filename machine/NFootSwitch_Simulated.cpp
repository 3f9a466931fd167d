#include "NFootSwitch_Simulated.h"

NFootSwitch_Simulated::NFootSwitch_Simulated(NBlockChuck* chuck) : NFootSwitch(chuck, "Simulated") {}

NFootSwitch_Simulated::~NFootSwitch_Simulated() = default;
