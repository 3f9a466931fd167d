#pragma once

namespace NJob
{

// A trace point as plain numbers, following the rules a new NShapePoint's
// parameters follow: their limits and defaults (a value outside its limits reads
// as the default), the 1e-6 below which a write is no change, and R and A kept
// in step with X and Y. Work traces that are built, read and thrown away use it
// instead of points with parameters, groups and observers; the values read the
// same, bit for bit.
class NShapePointValues
{
public:
    // The values of a new point.
    NShapePointValues();

    // As NShapePoint::SetCartesian.
    void SetCartesian(double x, double y, double z);
    // As writing A with notification: X and Y follow a change.
    void SetRadians(double a);

    // As GetValue of each parameter.
    double R() const { return mR.Get(); }
    double A() const { return mA.Get(); }
    double X() const { return mX.Get(); }
    double Y() const { return mY.Get(); }
    double Z() const { return mZ.Get(); }

private:
    struct Value
    {
        double value;
        double min;
        double max;
        double fallback;
        bool valid;

        // Stores like a double parameter; true for a change.
        bool Store(double v);
        double Get() const { return valid ? value : fallback; }
    };

    void FollowCartesian();
    void WriteCartesian();

    Value mR;
    Value mA;
    Value mX;
    Value mY;
    Value mZ;
};

} // namespace NJob
