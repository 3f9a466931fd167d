/*
 * Sets up the parameters of a tool location and gathers them in one group for shared access.
 */
#include "NToolStoreLocation.h"

NToolStoreLocation::NToolStoreLocation(std::string locationName, bool fourAxes, unsigned id)
    : mGroup("location", nullptr, id)
{
    name.Init(locationName, "name");
    toolAssemblyUID.Init("", "toolAssemblyUID");
    canDoFourAxes.Init(fourAxes, "canDoFourAxes");
    // The group gets addresses of members, so it is usable only while this location exists.
    mGroup.Add(&name);
    mGroup.Add(&toolAssemblyUID);
    mGroup.Add(&canDoFourAxes);
}

NToolStoreLocation::~NToolStoreLocation() = default;

void NToolStoreLocation::SetToolUID(std::string uid)
{
    toolAssemblyUID.SetValue(std::move(uid));
}

NUtils::NParamGroup* NToolStoreLocation::GetGroup()
{
    return &mGroup;
}
