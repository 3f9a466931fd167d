/*
 * Lays out the parameters of one settings block as a tree: the material id directly under the
 * block, the pressures, feeds and speeds in "Roughing", "Finishing" and "Polishing" subgroups. The
 * two flags passed at construction pick the stored name of the id, and the copy constructor
 * rebuilds the same tree from them before taking over values.
 */
#include "NCommonMaterialSettingsBlock.h"

namespace
{
void InitValue(NUIDoubleParam& param, double value, double min, double max, int unit, const char* name,
               const char* label)
{
    param.Init(value, min, max, name);
    param.SetUnit(unit);
    param.SetUILabel(label);
}
} // namespace

NCommonMaterialSettingsBlock::NCommonMaterialSettingsBlock(std::string name, bool thick, bool ar)
    : NParamGroup(name, nullptr, 0), mThick(thick), mAR(ar), mRoughing("Roughing", nullptr, 0),
      mFinishing("Finishing", nullptr, 0), mPolishing("Polishing", nullptr, 0)
{
    // Thick is tested first, so a block flagged both thick and AR gets the thick id.
    if (thick)
    {
        MaterialId.Init(0, 0, 32767, "Thick_dcs_Lmatid");
        MaterialId.SetUILabel("Thick LMATID");
    }
    else if (ar)
    {
        MaterialId.Init(0, 0, 32767, "AR_dcs_Lmatid");
        MaterialId.SetUILabel("AR LMATID");
    }
    else
    {
        MaterialId.Init(0, 0, 32767, "dcs_lmatid");
        MaterialId.SetUILabel("LMATID");
    }
    Add(&MaterialId);

    // The feeds and speeds start below their minimum: a block that never received
    // stored values is not valid.
    InitValue(RoughChuckPressure, 0.1, 0.1, 200, NUIParam::UNIT_LBS, "RoughChuckPressure", "Rough Chuck lbs");
    InitValue(RoughFeedPct, 0, 20, 100, NUIParam::UNIT_PERCENT, "RoughFeedPct", "Rough Feed %");
    InitValue(RoughSpeedPct, 0, 20, 100, NUIParam::UNIT_PERCENT, "RoughSpeedPct", "");
    // Both pressures start exactly at their minimum of 0.1, so they begin in range, unlike the
    // percentages, which start at 0 with a minimum of 20.
    InitValue(FinishChuckPressure, 0.1, 0.1, 200, NUIParam::UNIT_LBS, "FinishChuckPressure", "Finish Chuck lbs");
    InitValue(PolishFeedPct, 0, 20, 100, NUIParam::UNIT_PERCENT, "PolishFeedPct", "Polish Feed %");
    InitValue(PolishSpeedPct, 0, 20, 100, NUIParam::UNIT_PERCENT, "PolishSpeedPct", "Polish Speed %");

    mRoughing.Add(&RoughChuckPressure);
    mRoughing.Add(&RoughFeedPct);
    mRoughing.Add(&RoughSpeedPct);
    mFinishing.Add(&FinishChuckPressure);
    mPolishing.Add(&PolishFeedPct);
    mPolishing.Add(&PolishSpeedPct);
    Add(&mRoughing);
    Add(&mFinishing);
    Add(&mPolishing);
}

// Delegating adds this object's own parameters to its own groups, so only values remain to be
// assigned. A parameter added to the class needs a line here too, or copies keep its start value.
NCommonMaterialSettingsBlock::NCommonMaterialSettingsBlock(const NCommonMaterialSettingsBlock& other)
    : NCommonMaterialSettingsBlock(other.GetName(), other.mThick, other.mAR)
{
    MaterialId = other.MaterialId;
    RoughChuckPressure = other.RoughChuckPressure;
    RoughFeedPct = other.RoughFeedPct;
    RoughSpeedPct = other.RoughSpeedPct;
    FinishChuckPressure = other.FinishChuckPressure;
    PolishFeedPct = other.PolishFeedPct;
    PolishSpeedPct = other.PolishSpeedPct;
}

NCommonMaterialSettingsBlock::~NCommonMaterialSettingsBlock() = default;
