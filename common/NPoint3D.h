#pragma once

#include "NPoint2D.h"

namespace NUtils
{
// A polar point with a height. A copy takes angle, radius and z and derives its
// x and y from angle and radius.
class NPoint3D : public NPoint2D
{
public:
    NPoint3D();
    NPoint3D(const NAngle& angle, double radius, double z);
    NPoint3D(const NPoint3D& other);
    NPoint3D& operator=(const NPoint3D& other);
    virtual ~NPoint3D();

    double GetZ() const;
    void SetZ(double z);

private:
    double mZ;
};
} // namespace NUtils
