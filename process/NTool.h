#pragma once

#include <string>

#include "NParamGroup.h"
#include "NToolProcessData.h"
#include "NToolProfile.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIStringParam.h"

class NMaterialLibrary;
class NToolStoreLocation;

// One cutting tool of a tool assembly. Its group "tool" is its record in the
// assembly file: the groups "dimensions" and "backoff_safety", then the
// identification values. Lengths in mm, angles in radians inside the parameters.
class NTool
{
public:
    NTool(std::string toolName, std::string toolGeometry);
    NTool(const NTool&) = delete;
    NTool& operator=(const NTool&) = delete;
    virtual ~NTool();

    // The cutting edge computed from the dimensions (a value not valid counts as
    // its default).
    virtual NToolProfile GetToolProfile() const = 0;
    // A new tool of the same kind, owned by the caller, named toolName, with this
    // tool's values (and validity and panel attributes) of everything but name,
    // geometry and image, and its process tool type.
    virtual NTool* CreateNew(std::string toolName) = 0;

    // Throws NUtils::NWException "Tool not installed" when the tool has no location.
    NToolStoreLocation* GetLocation() const;
    bool HasLocation() const;
    void SetLocation(NToolStoreLocation* location);
    NToolProcessData& GetProcessData();
    const NToolProcessData& GetProcessData() const;
    NMaterialLibrary* GetMaterialLibrary() const;
    void SetMaterialLibrary(NMaterialLibrary* library);

    NUtils::NParamGroup* GetGroup();
    NUtils::NParamGroup* GetDimensions();

protected:
    // Appends a kind's own dimension to "dimensions" and to the unstored group.
    void AddDimension(NParam* param);
    // The common values of CreateNew, from this tool into target.
    void CopyCommonValuesTo(NTool& target) const;

private:
    NUtils::NParamGroup mToolGroup;
    NUtils::NParamGroup mDimensions;
    NUtils::NParamGroup mBackOffSafety;

public:
    // Holds the identification values and all dimensions together; attached to
    // nothing and not stored.
    NUtils::NParamGroup mAllValues;

    NUIStringParam name;
    NUIStringParam geometry;
    NUIIntParam uid;
    NUIStringParam processData;
    NUIStringParam counterID;
    NUIStringParam image;
    NUIDoubleParam z;
    NUIDoubleParam radius;
    NUIDoubleParam length;
    NUIDoubleParam BackOffX;
    NUIDoubleParam BackOffZ;
    NUIDoubleParam BackOffB;
    NUIDoubleParam BackOffC;
    // Panel values only: whether the tool's assembly is mounted.
    NUIBoolParam Installed;
    NUIBoolParam NotInstalled;

private:
    NToolProcessData mProcessData;
    NMaterialLibrary* mMaterialLibrary;
    NToolStoreLocation* mLocation;
};
