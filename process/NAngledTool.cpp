/*
 * Models a tool whose cutting edge is a straight line tilted by a signed angle, starting at the
 * tool's radius and Z. The angle is held in radians.
 */
#include "NAngledTool.h"

#include <cmath>

#include "NAngle.h"

NAngledTool::NAngledTool(const std::string& toolName) : NTool(toolName, "ANGLED")
{
    angle.InitAngle(NAngle(0), NAngle(NAngle::DegreesToRadians(-180)), NAngle(NAngle::DegreesToRadians(180)), "angle");
    angle.SetUILabel("Angle");
    AddDimension(&angle);
}

// Gives the Z of the edge's midpoint. With length 10, Z 0 and 30 degrees the rise is 5 x 0.5 =
// 2.5, so the result is -2.5; at -30 degrees it is 2.5.
double NAngledTool::GetCuttingZ() const
{
    const double half = length.GetValue() / 2.0;
    const double t = angle.GetValue();
    // cos(90 degrees - |t|) is sin |t|.
    const double rise = half * std::sin(std::fabs(t));
    return t >= 0 ? z.GetValue() - rise : z.GetValue() + rise;
}

NToolProfile NAngledTool::GetToolProfile() const
{
    NToolProfile profile;
    const double t = angle.GetValue();
    // An untilted tool has an empty profile, so callers must cope with no points.
    if (t == 0)
        return profile;
    const double r = radius.GetValue();
    const double zValue = z.GetValue();
    const double l = length.GetValue();
    const double ct = std::cos(t);
    const double st = std::sin(t);
    const NToolPoint start(r, zValue, t > 0 ? 0x1000 : 0x2000);
    const NToolPoint quarter(r - ct * l / 4, zValue - st * l / 4, t > 0 ? 0x1000 : 0x2000);
    const NToolPoint middle(r - std::cos(std::fabs(t)) * l / 2, GetCuttingZ(), t > 0 ? 0x1020 : 0x2010);
    const NToolPoint threeQuarters(r - ct * 3 * l / 4, zValue - st * 3 * l / 4, t > 0 ? 0x1000 : 0x2000);
    const NToolPoint end(r - ct * l, zValue - st * l, t > 0 ? 0x1000 : 0x2000);
    const NToolPoint* const order[] = {&start, &quarter, &middle, &threeQuarters, &end};
    // A negative angle puts the far end above the start, so the order is reversed and the points
    // still run from high Z to low.
    for (int i = 0; i < 5; ++i)
        profile.NewNToolAddToolPoint(*order[t > 0 ? i : 4 - i]);
    return profile;
}

NTool* NAngledTool::CreateNew(std::string toolName)
{
    NAngledTool* tool = new NAngledTool(toolName);
    CopyCommonValuesTo(*tool);
    tool->angle = angle;
    return tool;
}
