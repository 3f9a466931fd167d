#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NParamGroup.h"

class NParam;
class NUIAngleParam;
class NUIDoubleParam;
class NUIIntParam;
class NUIListParam;

// A machining settings block: a named group of panel parameters that doubles as
// the record format of the block in a process file (one element per parameter,
// in the order they were added). A block owns its parameters and the blocks
// nested in it; readers reach the parameters by name through the group.
class NMaterialSettings
{
public:
    explicit NMaterialSettings(std::string groupName);
    NMaterialSettings(const NMaterialSettings&) = delete;
    NMaterialSettings& operator=(const NMaterialSettings&) = delete;
    virtual ~NMaterialSettings();

    // A block nested under another name keeps its parameters.
    void SetGroupName(std::string name);
    NUtils::NParamGroup* GetGroup();

protected:
    // Each adder builds a parameter, sets its panel attributes, then appends it to
    // the group. Angles are given in degrees and start at their minimum; a
    // precision of 2 is the panel's own.
    NUIDoubleParam* AddDouble(const char* name, double value, double min, double max, int unit,
                              unsigned int precision = 2, const char* label = "");
    NUIAngleParam* AddAngle(const char* name, double minDegrees, double maxDegrees, const char* label);
    NUIIntParam* AddInt(const char* name, int value, int min, int max, const char* label);
    // A list whose first item is selected; items carry no user data.
    NUIListParam* AddList(const char* name, const std::vector<std::pair<std::string, int>>& items);
    // Takes the block and appends its group as the next child group.
    void AddBlock(NMaterialSettings* block);

    // Declared before the parameters, so that it outlives them.
    NUtils::NParamGroup mGroup;

private:
    std::vector<std::unique_ptr<NParam>> mParams;
    std::vector<std::unique_ptr<NMaterialSettings>> mBlocks;
};
