#pragma once

#include <vector>

#include "NAngle.h"
#include "NLensCurve.h"
#include "NSphere.h"

namespace NEdgeProfile
{

// A lens surface as probed sector by sector: one sphere per angular sector.
class NLensCurveProbedBySector : public NJob::NLensCurve
{
public:
    // A sector covers start <= angle <= end (radians, never across 0); its
    // sphere is not owned.
    struct Sector
    {
        NSphere* mSphere;
        double mStartAngle;
        double mEndAngle;
    };

    explicit NLensCurveProbedBySector(bool front);

    // The mean height of the sector spheres at the lens centre; 0 without sectors.
    double GetZoffset() const;
    // The surface height at radius r in direction a relative to the centre, from
    // the first sector holding the direction; 0 when none does.
    double GetSag(const NAngle& a, double r) const;

    std::vector<Sector> mSectors;
};

} // namespace NEdgeProfile
