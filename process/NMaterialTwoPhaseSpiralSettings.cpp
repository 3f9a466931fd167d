/*
 * Sets up a first cut followed by a skim cut, with one optional value decided by the constructor
 * argument.
 */
#include "NMaterialTwoPhaseSpiralSettings.h"

#include "NUIParam.h"

NMaterialTwoPhaseSpiralSettings::NMaterialTwoPhaseSpiralSettings(bool withZTakeOff)
    : NMaterialSettings("TwoPhaseSpiralSettings")
{
    AddDouble("firstCutFeed", 0.0001, 0.0001, 20, NUIParam::UNIT_MM, 3, "First Cut Feed");
    AddDouble("firstCutSpeed", 0.1, 0.1, 15, NUIParam::UNIT_M_PER_MIN, 2, "First Cut Speed");
    AddDouble("skimCutTakeOffX", 0, 0, 20, NUIParam::UNIT_MM, 3, "Skim Cut Take Off X");
    // The Z value sits between skimCutTakeOffX and skimCutFeed, so the group has six parameters
    // with it and five without.
    if (withZTakeOff)
        AddDouble("skimCutTakeOffZ", 0, 0, 20, NUIParam::UNIT_MM, 3, "Skim Cut Take Off Z");
    AddDouble("skimCutFeed", 0.001, 0.001, 20, NUIParam::UNIT_MM, 3, "Skim Cut Feed");
    AddDouble("skimCutSpeed", 0.1, 0.1, 15, NUIParam::UNIT_M_PER_MIN, 2, "Skim Cut Speed");
}
