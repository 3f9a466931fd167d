#pragma once

#include <string>

#include "NBoolParam.h"
#include "NParamGroup.h"
#include "NStringParam.h"

// A place a tool assembly is mounted on: the main spindle or the drill. Only
// assemblies of the four-axes kind belong on a location that can do four axes.
class NToolStoreLocation
{
public:
    // The group "location" takes the id as its index among same-named groups.
    NToolStoreLocation(std::string name, bool canDoFourAxes, unsigned id);
    NToolStoreLocation(const NToolStoreLocation&) = delete;
    NToolStoreLocation& operator=(const NToolStoreLocation&) = delete;
    virtual ~NToolStoreLocation();

    // The uid of the assembly mounted here.
    void SetToolUID(std::string uid);
    NUtils::NParamGroup* GetGroup();

private:
    NUtils::NParamGroup mGroup;

public:
    NStringParam name;
    NStringParam toolAssemblyUID;
    NBoolParam canDoFourAxes;
};
