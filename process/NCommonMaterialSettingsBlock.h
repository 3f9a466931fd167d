#pragma once

#include <string>

#include "NParamGroup.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"

// The settings of a lens material for one coating class (regular, AR-coated or
// thick): the DCS lens material id (LMATID) that selects the class, and the chuck
// pressures, feeds and speeds of the rough, finish and polish phases.
class NCommonMaterialSettingsBlock : public NUtils::NParamGroup
{
public:
    // The group is named name; the material id is "Thick_dcs_Lmatid" for a thick
    // block, "AR_dcs_Lmatid" for an AR block, "dcs_lmatid" otherwise.
    NCommonMaterialSettingsBlock(std::string name, bool thick, bool ar);
    // A free copy with every parameter's value, default, limits, validity and
    // panel attributes; the cycle keeps one of the block a job selected.
    NCommonMaterialSettingsBlock(const NCommonMaterialSettingsBlock& other);
    NCommonMaterialSettingsBlock& operator=(const NCommonMaterialSettingsBlock&) = delete;
    ~NCommonMaterialSettingsBlock() override;

    const bool mThick;
    const bool mAR;

    NUIIntParam MaterialId;

private:
    NUtils::NParamGroup mRoughing;

public:
    NUIDoubleParam RoughChuckPressure;
    NUIDoubleParam RoughFeedPct;
    NUIDoubleParam RoughSpeedPct;

private:
    NUtils::NParamGroup mFinishing;

public:
    NUIDoubleParam FinishChuckPressure;

private:
    NUtils::NParamGroup mPolishing;

public:
    NUIDoubleParam PolishFeedPct;
    NUIDoubleParam PolishSpeedPct;
};
