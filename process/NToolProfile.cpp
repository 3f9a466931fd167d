/*
 * Keeps the points of a tool profile in the order they were added, together with a parameter that
 * counts them. Points are copied on the way in, so later changes to the caller's point do not
 * reach the profile. Constructing a profile also loads the message texts.
 */
#include "NToolProfile.h"

#include <limits>

#include "NWClassID.h"

NToolProfile_Language::NToolProfile_Language() : NWLanguageDefinition("NTool", "NToolProfile") {}

void NToolProfile_Language::DefineText()
{
    SetText("ERR_TOOL_POINT_OUT_OF_RANGE", "The requested tool point index is out of range.");
    SetText("ERR_TOOL_POINT_OUT_OF_ORDER",
            "The new tool point is located in front of the previous point.  This is an invalid configuration.");
    SetText("ERR_TOOL_POINT_NOT_STARTED_PROPERLY", "The first point must start at a Z position of 0.0.");
    SetText("ERR_TOOL_POINT_CANNOT_FIND_RADIUS",
            "There are not enough tool profile points available to determine the radius at the specified location.");
    SetText("ERR_TOOL_POINT_CANNOT_CALCULATE", "The radius at the specified Z position cannot be calculated, since "
                                               "there are 2 points with the same Z value but at a different radius.");
    SetText("ERR_TOOL_PROFILE_TYPE_NOT_FOUND", "The requested type of segment was not found on the profile.");
}

NToolProfile::NToolProfile() : NWLanguage(NUtils::NWClassID("NTool", "NToolProfile"))
{
    NToolProfile_Language texts;
    texts.LoadText();
    NumToolPoints.Init(0, 0, std::numeric_limits<int>::max(), "NumToolPoints");
}

NToolProfile::NToolProfile(const NToolProfile& other) : NToolProfile()
{
    // Copying goes through the same append as any other point, so the count grows along with the
    // list and the two profiles share no points.
    for (const std::unique_ptr<NToolPoint>& point : other.mPoints)
        NewNToolAddToolPoint(*point);
}

NToolProfile::~NToolProfile() = default;

void NToolProfile::NewNToolAddToolPoint(const NToolPoint& point)
{
    mPoints.emplace_back(new NToolPoint(point));
    // The count is taken from the list after the append, so the two agree.
    NumToolPoints.SetValue(static_cast<int>(mPoints.size()));
}

const std::vector<std::unique_ptr<NToolPoint>>& NToolProfile::GetPoints() const
{
    return mPoints;
}
