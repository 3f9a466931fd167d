/*
 * Common part of all cutting tools: it sets up the parameters with their ranges and sorts them
 * into groups. The stored group "tool" holds dimensions, back-off values and identification, while
 * mAllValues lists the same identification and dimension objects a second time, so a change shows
 * in both. Derived kinds add their own dimensions through AddDimension and use CopyCommonValuesTo
 * when they create a new tool. Location and material library are plain pointers the tool does not
 * own.
 */
#include "NTool.h"

#include "NWException.h"

NTool::NTool(std::string toolName, std::string toolGeometry)
    : mToolGroup("tool", nullptr, 0), mDimensions("dimensions", nullptr, 0),
      mBackOffSafety("backoff_safety", nullptr, 0), mAllValues("", nullptr, 0), mMaterialLibrary(nullptr),
      mLocation(nullptr)
{
    name.Init(toolName, "name");
    geometry.Init(toolGeometry, "geometry");
    uid.Init(0, 0, 1000, "uid");
    processData.Init("", "processData");
    counterID.Init("", "counterID");
    image.Init("", "image");
    for (NUIParam* identification :
         std::initializer_list<NUIParam*>{&name, &geometry, &uid, &processData, &counterID, &image})
        identification->SetEnabled(false);

    // Each dimension starts at 0 with 0 as its minimum; only the maximum differs.
    const struct
    {
        NUIDoubleParam* param;
        double max;
        const char* name;
        const char* label;
    } dimensions[] = {{&z, 200, "z", "Z"}, {&radius, 11, "radius", "Radius"}, {&length, 25.3, "length", "Length"}};
    for (const auto& dimension : dimensions)
    {
        dimension.param->Init(0, 0, dimension.max, dimension.name);
        dimension.param->SetUILabel(dimension.label);
    }
    // The two arrays are paired by index, so index 2 joins BackOffB with "BackOffB"; keep their
    // order aligned.
    NUIDoubleParam* const backOffs[] = {&BackOffX, &BackOffZ, &BackOffB, &BackOffC};
    const char* const backOffNames[] = {"BackOffX", "BackOffZ", "BackOffB", "BackOffC"};
    for (int i = 0; i < 4; ++i)
    {
        // Back-off may go either way, from -20 to 20, and starts at 0.
        backOffs[i]->Init(0, -20, 20, backOffNames[i]);
        mBackOffSafety.Add(backOffs[i]);
    }
    // The two start as opposites and join no group, so they are not stored with the tool.
    Installed.Init(false, "Installed");
    NotInstalled.Init(true, "NotInstalled");

    mDimensions.Add(&z);
    mDimensions.Add(&radius);
    mDimensions.Add(&length);
    mToolGroup.Add(&mDimensions);
    mToolGroup.Add(&mBackOffSafety);
    // Added after the two subgroups, which fixes the order of the record; the back-off values are
    // left out of mAllValues.
    for (NParam* identification :
         std::initializer_list<NParam*>{&name, &geometry, &uid, &processData, &counterID, &image})
    {
        mToolGroup.Add(identification);
        mAllValues.Add(identification);
    }
    mAllValues.Add(&z);
    mAllValues.Add(&radius);
    mAllValues.Add(&length);
}

NTool::~NTool() = default;

NToolStoreLocation* NTool::GetLocation() const
{
    // Callers that can meet an unmounted tool ask HasLocation first.
    if (mLocation == nullptr)
        throw NUtils::NWException("Tool not installed");
    return mLocation;
}

bool NTool::HasLocation() const
{
    return mLocation != nullptr;
}

void NTool::SetLocation(NToolStoreLocation* location)
{
    // Null marks the tool as not installed.
    mLocation = location;
}

NToolProcessData& NTool::GetProcessData()
{
    return mProcessData;
}

const NToolProcessData& NTool::GetProcessData() const
{
    return mProcessData;
}

NMaterialLibrary* NTool::GetMaterialLibrary() const
{
    return mMaterialLibrary;
}

void NTool::SetMaterialLibrary(NMaterialLibrary* library)
{
    mMaterialLibrary = library;
}

NUtils::NParamGroup* NTool::GetGroup()
{
    return &mToolGroup;
}

NUtils::NParamGroup* NTool::GetDimensions()
{
    return &mDimensions;
}

void NTool::AddDimension(NParam* param)
{
    // A kind's own dimensions follow z, radius and length in both groups.
    mDimensions.Add(param);
    mAllValues.Add(param);
}

void NTool::CopyCommonValuesTo(NTool& target) const
{
    // The target keeps its own name, geometry and image, and gets no location or material library.
    // Dimensions added through AddDimension are not covered, so each kind has to copy those
    // itself.
    target.counterID = counterID;
    target.uid = uid;
    target.processData = processData;
    // The tool type is held apart from the processData text, so both have to be carried over.
    target.mProcessData.SetToolType(mProcessData.GetToolType());
    target.z = z;
    target.radius = radius;
    target.length = length;
    target.BackOffX = BackOffX;
    target.BackOffZ = BackOffZ;
    target.BackOffB = BackOffB;
    target.BackOffC = BackOffC;
}
