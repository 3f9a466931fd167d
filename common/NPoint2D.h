#pragma once

#include "NAngle.h"

namespace NUtils
{
// A point holding its polar angle and radius together with its x and y.
class NPoint2D
{
public:
    NPoint2D();
    // x = radius * cos(angle), y = radius * sin(angle).
    NPoint2D(const NAngle& angle, double radius);
    virtual ~NPoint2D();

    const NAngle& GetAngle() const;
    double GetRadius() const;
    double GetX() const;
    double GetY() const;
    void SetX(double x);
    void SetY(double y);

protected:
    // Recomputes x and y from angle and radius.
    void UpdateCartesian();

    NAngle mAngle;
    double mRadius;
    double mX;
    double mY;
};
} // namespace NUtils
