#pragma once

#include <memory>
#include <vector>

#include "NParamGroup.h"
#include "NStringParam.h"

class NDynamicSetupGroup;
class XMLNode;

// A group of a checksummed setup file that no object of the program reads (a
// phase after one the program does not know, for instance). Saving a file keeps
// only what parameters claim, so this mirror claims every value and child group
// as text, and the group is written back as it was read.
class NRetainedSetupGroup
{
public:
    // Mirrors the stored group and appends the mirror to parent as its next child
    // of that name; the caller appends mirrors in the order of the stored groups,
    // so that the positions among same-named groups match.
    NRetainedSetupGroup(NDynamicSetupGroup* stored, NUtils::NParamGroup* parent);
    NRetainedSetupGroup(const NRetainedSetupGroup&) = delete;
    NRetainedSetupGroup& operator=(const NRetainedSetupGroup&) = delete;
    ~NRetainedSetupGroup();

    NUtils::NParamGroup* GetGroup();

private:
    NRetainedSetupGroup(const XMLNode& element, NUtils::NParamGroup* parent);
    void Mirror(const XMLNode& element, NUtils::NParamGroup* parent);

    NUtils::NParamGroup mGroup;
    std::vector<std::unique_ptr<NStringParam>> mValues;
    std::vector<std::unique_ptr<NRetainedSetupGroup>> mChildren;
};
