/*
 * Turns one drill feature into two lists of points, one at the drilling depth and one 10 mm above
 * it. A base point is placed first, and its height and tilt are carried into each outline point.
 * The feature's type picks the outline, which is worked out as plain X and Y pairs before Append
 * makes reference points of them. Surface heights come from the probed sectors, else the probed
 * curve, else the lens's own curve.
 */
#include "NLensProfileDrill.h"

#include <algorithm>
#include <cmath>

#include "NDrill.h"
#include "NDrillFeature.h"
#include "NEye.h"
#include "NLens.h"
#include "NLensToolSelection.h"
#include "NListItem.h"
#include "NTool.h"

namespace NEdgeProfile
{

namespace
{
constexpr double PI = 3.141592653589793;
// The upper outline lies this far above the depth outline (mm).
constexpr double UPPER_OFFSET = 10.0;
constexpr int HOLE_POINTS = 20;
constexpr int SEMICIRCLE_POINTS = 11;
// A drill that goes through starts this far below the front surface (mm).
constexpr double THROUGH_DEPTH = 1.0;

double Radians(double degrees)
{
    return degrees * PI / 180.0;
}

// Start and end of the feature in centre values.
std::pair<double, double> CentreX(const NJob::NDrillFeature& feature)
{
    // The conversion runs on a copy, so the feature keeps its own coordinates. Only X comes from
    // here; the callers read Y from the feature itself.
    NJob::NDrillFeature copy(feature);
    copy.ConvertToCenterCoords(NJob::NDrillFeature::CURRENT_COORD_SYSTEM);
    return {copy.StartX.GetValue(), copy.EndX.GetValue()};
}

// The points of a semicircle of radius r about (cx, cy), from one angle to the
// other in degrees, in equal steps.
std::vector<std::pair<double, double>> Semicircle(double cx, double cy, double r, double fromDegrees)
{
    std::vector<std::pair<double, double>> points;
    // Eleven points make ten steps of 18 degrees, so both ends belong to the arc: from 90 the
    // angles run 90, 108 and so on to 270.
    const double step = 180.0 / (SEMICIRCLE_POINTS - 1);
    for (int i = 0; i < SEMICIRCLE_POINTS; ++i)
    {
        const double t = Radians(fromDegrees + i * step);
        points.emplace_back(cx + r * std::cos(t), cy + r * std::sin(t));
    }
    return points;
}

void SetPlace(NLensProfileReference& point, double x, double y)
{
    // Each write makes the point work out R and A again: starting at 0, X = 3 and then Y = 4 leave
    // R at 5.
    point.X.SetValue(x);
    point.Y.SetValue(y);
}
} // namespace

NLensProfileDrill::NLensProfileDrill(NJob::NEye* eye, NJob::NLens* lens) : NLensProfileBase(eye, lens) {}

NLensProfileDrill::~NLensProfileDrill() = default;

void NLensProfileDrill::RotatePoints(std::vector<std::pair<double, double>>& points,
                                     const NLensProfileReference& center, double angle) const
{
    const double cx = center.X.GetValue();
    const double cy = center.Y.GetValue();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (std::pair<double, double>& point : points)
    {
        // Both differences are taken before the point is overwritten, since each new coordinate
        // needs both old ones. A quarter turn about the origin takes (1, 0) to (0, 1).
        const double dx = point.first - cx;
        const double dy = point.second - cy;
        point = {cx + dx * c - dy * s, cy + dx * s + dy * c};
    }
}

double NLensProfileDrill::DrillRadius(double diameter) const
{
    // Half the diameter is the least result: with a diameter of 2, a tool radius of 1.2 gives 1.2
    // and one of 0.8 gives 1. The eye must not be null.
    const double half = diameter / 2.0;
    const NLensToolSelection* selection = mEye->GetToolSelection();
    if (selection == nullptr)
        return half;
    const NListItem* item = selection->Drilling.GetListItem(-1);
    if (item == nullptr || !item->IsEnabled() || item->GetData() == nullptr)
        return half;
    // The cast is not checked at run time, so an item of Drilling that carries data must carry an
    // NTool.
    const NTool* tool = static_cast<const NTool*>(item->GetData());
    return std::max(tool->radius.GetValue(), half);
}

double NLensProfileDrill::FrontSag(const NAngle& a, double r) const
{
    if (mFrontSectors != nullptr)
        return mFrontSectors->GetSag(a, r);
    if (mFrontProbed != nullptr)
        return mFrontProbed->GetSag(a, r, true);
    // Reached without any probed surface, this needs a lens; PlaceBasePoint, which calls it, is
    // run only when there is one.
    return mLens->FrontCurve.GetLensSag(a, r, true);
}

double NLensProfileDrill::BackSag(const NAngle& a, double r) const
{
    if (mBackSectors != nullptr)
        return mBackSectors->GetSag(a, r);
    if (mBackProbed != nullptr)
        return mBackProbed->GetSag(a, r, false);
    return mLens->BackCurve.GetLensSag(a, r, false);
}

void NLensProfileDrill::PlaceBasePoint(const NJob::NDrillFeature& feature, NLensProfileReference& base)
{
    // The place comes first: writing X and Y also sets R and A, which the surface heights below
    // are looked up with.
    const auto [startX, endX] = CentreX(feature);
    SetPlace(base, (startX + endX) / 2.0, (feature.StartY.GetValue() + feature.EndY.GetValue()) / 2.0);

    const NAngle angle(base.A.GetValue());
    const double radius = base.R.GetValue();
    const double offset = mLens->ZOffset.GetValue();
    const double front = offset - mLens->Thickness.GetValue() + FrontSag(angle, radius);
    const double back = offset + BackSag(angle, radius);
    const double depth = feature.Depth.GetValue();
    // The sign of Depth picks the surface it counts from, and Z goes down in each case. With front
    // at 5, a depth of -2 gives 3 and a depth of 0 gives 4; with back at 1, a depth of 2 gives -1.
    if (depth < 0.0)
        base.Z.SetValue(front + depth);
    else if (depth > 0.0)
        base.Z.SetValue(back - depth);
    else
        base.Z.SetValue(front - THROUGH_DEPTH);

    // The tilt follows the slope of the front or back surface at the base point, or is the
    // feature's own angle in any other mode. The surface modes need X and Y to be set already,
    // because GetShapePoint passes them on.
    switch (feature.AngleMode.GetId())
    {
    case NJob::NDrillFeature::ANGLE_MODE_FRONT:
    {
        NJob::NLensCurve& surface = mFrontSectors != nullptr ? *mFrontSectors : mLens->FrontCurve;
        base.Tilt.SetRadians(surface.GetLensAngle(base.GetShapePoint()).GetRadians());
        break;
    }
    case NJob::NDrillFeature::ANGLE_MODE_BACK:
    {
        NJob::NLensCurve& surface = mBackSectors != nullptr ? *mBackSectors : mLens->BackCurve;
        base.Tilt.SetRadians(surface.GetLensAngle(base.GetShapePoint()).GetRadians());
        break;
    }
    default:
        base.Tilt.SetRadians(feature.Angle.GetValue());
        break;
    }
}

void NLensProfileDrill::Append(const Outline& outline, const NLensProfileReference& base,
                               std::vector<NLensProfileReference>* depth, std::vector<NLensProfileReference>* upper)
{
    // Each copy brings the height and tilt of base along, and SetPlace changes only its place in
    // the plane. base must not be an element of either list, since growing the list would leave
    // the reference dangling.
    for (const auto& [x, y] : outline)
    {
        depth->emplace_back(base);
        SetPlace(depth->back(), x, y);
        upper->emplace_back(depth->back());
        upper->back().Z.SetValue(base.Z.GetValue() + UPPER_OFFSET);
    }
}

NLensProfileDrill::Outline NLensProfileDrill::SlotOutline(const NJob::NDrillFeature& feature, double r) const
{
    const auto [startX, endX] = CentreX(feature);
    std::pair<double, double> s{startX, feature.StartY.GetValue()};
    std::pair<double, double> e{endX, feature.EndY.GetValue()};
    // S becomes the end farther from the centre in X.
    if (std::fabs(s.first) < std::fabs(e.first))
        std::swap(s, e);
    double angle;
    Outline sArc;
    Outline eArc;
    // The angle is measured from the left end to the right one, so it stays within -90 to 90
    // degrees. The left end gets the arc from 90 to 270 and the right end the one from -90 to 90,
    // so both bulge outwards. With ends (-10, 0) and (-4, 0) and r = 1, the outline runs from
    // (-10, 1) through (-11, 0) to (-10, -1), then from (-4, -1) through (-3, 0) to (-4, 1).
    if (s.first < 0.0)
    {
        angle = std::atan2(e.second - s.second, e.first - s.first);
        sArc = Semicircle(s.first, s.second, r, 90.0);
        eArc = Semicircle(e.first, e.second, r, -90.0);
    }
    else
    {
        angle = std::atan2(s.second - e.second, s.first - e.first);
        sArc = Semicircle(s.first, s.second, r, -90.0);
        eArc = Semicircle(e.first, e.second, r, 90.0);
    }
    NLensProfileReference centre;
    SetPlace(centre, s.first, s.second);
    RotatePoints(sArc, centre, angle);
    SetPlace(centre, e.first, e.second);
    RotatePoints(eArc, centre, angle);
    // Joined in this order the 22 points run counterclockwise round the slot, and the first is not
    // repeated. Ends that coincide give angle 0 and a full circle.
    sArc.insert(sArc.end(), eArc.begin(), eArc.end());
    return sArc;
}

NLensProfileDrill::Outline NLensProfileDrill::RectOutline(const NJob::NDrillFeature& feature, double r)
{
    const auto [x0, x1] = CentreX(feature);
    const double y0 = feature.StartY.GetValue();
    const double y1 = feature.EndY.GetValue();
    // A rectangle without width or height is as wide or high as the drill.
    const double ox = x0 == x1 ? r : 0.0;
    const double oy = y0 == y1 ? r : 0.0;
    // With x0 = x1 = 3 and r = 1 the corners lie at X 4 and 2. A side that has a length keeps the
    // feature's own coordinates, and r plays no part in it.
    return {{x0 + ox, y0 + oy}, {x0 + ox, y1 - oy}, {x1 - ox, y1 - oy}, {x1 - ox, y0 + oy}};
}

void NLensProfileDrill::GetEdgeProfile(int index, std::vector<NLensProfileReference>* depth,
                                       std::vector<NLensProfileReference>* upper)
{
    NJob::NDrill& drill = mEye->mDrill;
    const NJob::NDrillFeature& original = drill.GetFeature(index);
    // A clip hole while the lens is edited, or a lens feature while the clip is.
    if (!original.mActive)
        return;
    const NJob::NDrillFeature feature(original);
    const double r = DrillRadius(feature.Diameter.GetValue());

    NLensProfileReference base;
    if (mLens != nullptr && drill.NumFeatures.GetValue() > 0)
        PlaceBasePoint(feature, base);
    // The base point leads both lists, so entries at the same offset from it belong together. A
    // hole adds 21 entries to each list, a slot 23, a rectangle 5 and any other type just this
    // one.
    depth->emplace_back(base);
    upper->emplace_back(base);
    upper->back().Z.SetValue(base.Z.GetValue() + UPPER_OFFSET);

    Outline outline;
    switch (feature.Type.GetId())
    {
    case NJob::NDrillFeature::TYPE_HOLE:
        for (int i = 0; i < HOLE_POINTS; ++i)
        {
            // Steps of 18 degrees, starting at +X; i = 5 lies straight above the base point.
            const double t = i * 2.0 * PI / HOLE_POINTS;
            outline.emplace_back(base.X.GetValue() + r * std::cos(t), base.Y.GetValue() + r * std::sin(t));
        }
        break;
    case NJob::NDrillFeature::TYPE_SLOT:
        outline = SlotOutline(feature, r);
        break;
    case NJob::NDrillFeature::TYPE_RECT:
        outline = RectOutline(feature, r);
        break;
    default:
        break;
    }
    Append(outline, base, depth, upper);
}

} // namespace NEdgeProfile
