/*
 * Describes a cylinder cutter as eight outline points, all derived from z, radius and length.
 * CreateNew needs only the common values, since the type adds no parameters of its own.
 */
#include "NCylinderTool.h"

NCylinderTool::NCylinderTool(const std::string& toolName) : NTool(toolName, "CYLINDER") {}

NToolProfile NCylinderTool::GetToolProfile() const
{
    const double zValue = z.GetValue();
    const double r = radius.GetValue();
    const double l = length.GetValue();
    NToolProfile profile;
    // With z 5 and length 20 the heights run 15, 15, 10, 5, 1, 0, -5, -5; the first and last
    // points lie on the axis.
    profile.NewNToolAddToolPoint(NToolPoint(0, zValue + l / 2, 0x8100));
    profile.NewNToolAddToolPoint(NToolPoint(r, zValue + l / 2, 0x8100));
    profile.NewNToolAddToolPoint(NToolPoint(r, zValue + l / 4, 0x8100));
    profile.NewNToolAddToolPoint(NToolPoint(r, zValue, 0x810C));
    profile.NewNToolAddToolPoint(NToolPoint(r, zValue - l / 5, 0x8100));
    profile.NewNToolAddToolPoint(NToolPoint(r, zValue - l / 4, 0x8100));
    profile.NewNToolAddToolPoint(NToolPoint(r, zValue - l / 2, 0x8100));
    profile.NewNToolAddToolPoint(NToolPoint(0, zValue - l / 2, 0x8100));
    return profile;
}

NTool* NCylinderTool::CreateNew(std::string toolName)
{
    NCylinderTool* tool = new NCylinderTool(toolName);
    CopyCommonValuesTo(*tool);
    return tool;
}
