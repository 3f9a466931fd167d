#pragma once

#include <utility>
#include <vector>

#include "NLensProfileBase.h"

namespace NJob
{
class NDrillFeature;
} // namespace NJob

namespace NEdgeProfile
{

// The edge profile of the drill features of an eye, as the blocking overlay draws
// them: for each feature the outline of the hole, slot or rectangle where the
// drill acts on the lens, and the same outline 10 mm higher, so that each pair of
// points shows the drill's direction.
class NLensProfileDrill : public NLensProfileBase
{
public:
    // The lens may be null: the outline then lies in the plane at height 0.
    NLensProfileDrill(NJob::NEye* eye, NJob::NLens* lens);
    ~NLensProfileDrill() override;

    using NLensProfileBase::GetEdgeProfile;
    // Appends the points of feature index of the eye's drill to both lists;
    // nothing for a feature that is not in use. An index outside the drill
    // throws "ERR_DRILL_FEATURE_OUT_OF_RANGE".
    void GetEdgeProfile(int index, std::vector<NLensProfileReference>* depth,
                        std::vector<NLensProfileReference>* upper);
    // Rotates each (x, y) about the center's X and Y by angle (radians,
    // counterclockwise).
    void RotatePoints(std::vector<std::pair<double, double>>& points, const NLensProfileReference& center,
                      double angle) const;

private:
    using Outline = std::vector<std::pair<double, double>>;
    // The drill's radius: half the diameter, or the selected drill tool's radius when larger.
    double DrillRadius(double diameter) const;
    // The point where the drill meets the lens, with the drill's tilt.
    void PlaceBasePoint(const NJob::NDrillFeature& feature, NLensProfileReference& base);
    double FrontSag(const NAngle& a, double r) const;
    double BackSag(const NAngle& a, double r) const;
    // Each outline point as a copy of base at that X and Y, appended to depth, and
    // 10 mm higher to upper.
    static void Append(const Outline& outline, const NLensProfileReference& base,
                       std::vector<NLensProfileReference>* depth, std::vector<NLensProfileReference>* upper);
    Outline SlotOutline(const NJob::NDrillFeature& feature, double r) const;
    static Outline RectOutline(const NJob::NDrillFeature& feature, double r);
};

} // namespace NEdgeProfile
