/*
 * Pairs a stored angle with static conversions that also serve plain doubles; nothing is wrapped,
 * so 450 degrees stays 2.5 pi.
 */
#pragma once

// An angle in radians.
class NAngle
{
public:
    static constexpr double TWO_PI = 6.283185307179586;

    explicit NAngle(double radians = 0.0);
    virtual ~NAngle();

    double GetRadians() const;
    double GetDegrees() const;
    void SetRadians(double radians);
    void SetDegrees(double degrees);

    static double DegreesToRadians(double degrees);
    static double RadiansToDegrees(double radians);

private:
    double mRadians;
};
