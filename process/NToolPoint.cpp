/*
 * Sets up a point's parameters with their ranges; the other constructors run the default one
 * first, so names and limits are in place before values are set or copied.
 */
#include "NToolPoint.h"

#include <limits>

NToolPoint::NToolPoint()
{
    Type.Init(0, 0, std::numeric_limits<int>::max(), "Type");
    R.Init(0, 0, 30, "R");
    Z.Init(0, 0, 200, "Z");
    RLabel.Init("", "RLabel");
    ZLabel.Init("", "ZLabel");
}

NToolPoint::NToolPoint(double r, double z, int type) : NToolPoint()
{
    Type.SetValue(type);
    R.SetValue(r);
    Z.SetValue(z);
}

NToolPoint::NToolPoint(const NToolPoint& other) : NToolPoint()
{
    Type = other.Type;
    R = other.R;
    Z = other.Z;
    RLabel = other.RLabel;
    ZLabel = other.ZLabel;
}

NToolPoint::~NToolPoint() = default;
