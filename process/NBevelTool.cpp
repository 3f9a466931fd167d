#include "NBevelTool.h"

#include <cmath>

#include "NAngle.h"

NBevelTool::NBevelTool(const std::string& toolName) : NTool(toolName, "BEVEL")
{
    angle.InitAngle(NAngle(0), NAngle(0), NAngle(NAngle::DegreesToRadians(180)), "angle");
    angle.SetUILabel("Angle");
    rimlessRadius.Init(0, 0, 11, "rimlessRadius");
    rimlessRadius.SetUILabel("RimlessRadius");
    frontRimless.Init(0, 0, 11, "frontRimless");
    frontRimless.SetUILabel("FrontRimless");
    AddDimension(&angle);
    AddDimension(&rimlessRadius);
    AddDimension(&frontRimless);
}

NToolProfile NBevelTool::GetToolProfile() const
{
    const double zValue = z.GetValue();
    const double r = radius.GetValue();
    const double l = length.GetValue();
    const double rimless = rimlessRadius.GetValue();
    const double front = frontRimless.GetValue();
    const double f = std::tan(angle.GetValue() / 2.0) * (rimless - r);

    NToolProfile profile;
    profile.NewNToolAddToolPoint(NToolPoint(rimless, zValue + f + front, 0x300));
    profile.NewNToolAddToolPoint(NToolPoint(rimless, zValue + f, 0x200));
    // Halfway along the flank from the flat to the apex. Written as the mean of
    // the two radii it equals (f / 2) / tan(a / 2) + r and stays defined for a
    // flat wheel (angle 0), where that quotient would be 0 / 0.
    profile.NewNToolAddToolPoint(NToolPoint((rimless + r) / 2.0, zValue + f / 2.0, 0x200));
    profile.NewNToolAddToolPoint(NToolPoint(r, zValue, 0x202));
    profile.NewNToolAddToolPoint(NToolPoint(rimless, zValue - f, 0x200));
    profile.NewNToolAddToolPoint(NToolPoint(rimless, zValue + f - l + front, 0x300));
    return profile;
}

NTool* NBevelTool::CreateNew(std::string toolName)
{
    NBevelTool* tool = new NBevelTool(toolName);
    CopyCommonValuesTo(*tool);
    tool->angle = angle;
    tool->rimlessRadius = rimlessRadius;
    tool->frontRimless = frontRimless;
    return tool;
}
