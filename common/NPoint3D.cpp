/*
 * Adds a height to the polar point and copies by angle, radius and z, so coordinates stored
 * through SetX or SetY are not carried over.
 */
#include "NPoint3D.h"

namespace NUtils
{
NPoint3D::NPoint3D() : mZ(0.0) {}

NPoint3D::NPoint3D(const NAngle& angle, double radius, double z) : NPoint2D(angle, radius), mZ(z) {}

NPoint3D::NPoint3D(const NPoint3D& other) : NPoint2D(other.mAngle, other.mRadius), mZ(other.mZ) {}

NPoint3D& NPoint3D::operator=(const NPoint3D& other)
{
    mAngle = other.mAngle;
    mRadius = other.mRadius;
    mZ = other.mZ;
    // Must follow the assignments above, since it reads the new angle and radius.
    UpdateCartesian();
    return *this;
}

NPoint3D::~NPoint3D() = default;

double NPoint3D::GetZ() const
{
    return mZ;
}

void NPoint3D::SetZ(double z)
{
    mZ = z;
}
} // namespace NUtils
