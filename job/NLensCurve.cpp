/*
 * Holds the parameters of one lens surface and computes its curve, height, prism thickness and
 * slope in a given direction. The constructor gives each parameter its default, limits and label,
 * lists it in the group and registers a check with an error text for it. GetLensCurve is the base
 * of the geometry: GetLensSag and GetLensAngle turn its result into a radius of curvature, and
 * GetLensSag adds GetPrismThickness on top. The computations read the parameters afresh on each
 * call, so a changed value takes effect at once.
 */
#include "NLensCurve.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "NShapePoint.h"
#include "NUIParam.h"
#include "NWClassID.h"

namespace NJob
{

namespace
{

constexpr unsigned int CURVE_CHECK_MASK = 32;
// Bounds the prism as well as both curves. UNSET_CURVE has to stay outside this range, because
// that is what marks a curve as not set.
constexpr double CURVE_LIMIT = 30.0;
// Radius of curvature times curve at index 1.53, in mm x dpt.
constexpr double RADIUS_AT_DEFAULT_INDEX = 530.0;
// Prism dioptres per mm of thickness per mm of radius.
constexpr double PRISM_DIVISOR = 53.0;

// The panel kinds' copy for an angle value: panel attributes through their
// setters, then value, limits, default and flags with one notification and the
// partner's update.
void CopyAngle(NUIAngleParam& target, const NUIAngleParam& source)
{
    target.SetVisible(source.mVisible);
    target.SetEnabled(source.mEnabled);
    target.SetUnit(source.mUnit);
    target.SetPrecision(source.mPrecision);
    target.SetUILabel(source.GetUILabel());
    target.mMinUserLevel = source.mMinUserLevel;
    // The cast selects the assignment of NDoubleParam. It comes last, so whoever is notified of
    // the new value finds unit, precision and label already copied.
    static_cast<NDoubleParam&>(target) = source;
}

} // namespace

NLensCurve_Language::NLensCurve_Language() : NWLanguageDefinition("NJob", "NLensCurve") {}

// The keys tie these texts to the checks: the constructor passes the same strings to AddCheck, so
// a key has to be renamed in both places.
void NLensCurve_Language::DefineText()
{
    SetText("ERR_BASE_CURVE_INVALID", "The base curve is invalid.");
    SetText("ERR_CROSS_CURVE_INVALID", "The cross curve is invalid.");
    SetText("ERR_LAYOUT_AXIS_INVALID", "The layout axis is invalid.");
    SetText("ERR_PRISM_INVALID", "The prism is invalid.");
    SetText("ERR_PRISM_AXIS_INVALID", "The prism axis is invalid.");
    SetText("ERR_INDEX_INVALID", "The index of refraction is invalid.");
}

NLensCurve::NLensCurve(bool front, const char* name, NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NLensCurve")), mIsFront(front), mGroup(name)
{
    NLensCurve_Language texts;
    texts.LoadText();
    // The parent receives the address of a member, so it must not use that entry once this surface
    // is destroyed.
    if (parent != nullptr)
        parent->mGroups.push_back(&mGroup);

    BaseCurve.Init(UNSET_CURVE, -CURVE_LIMIT, CURVE_LIMIT, "BaseCurve");
    BaseCurve.SetUnit(NUIParam::UNIT_DIOPTRE);
    BaseCurve.SetEmptyMeansInvalid(false);
    BaseCurve.SetUILabel("Base");

    CrossCurve.Init(UNSET_CURVE, -CURVE_LIMIT, CURVE_LIMIT, "CrossCurve");
    CrossCurve.SetUnit(NUIParam::UNIT_DIOPTRE);
    CrossCurve.SetEmptyMeansInvalid(false);
    CrossCurve.SetUILabel("Curve");

    // The limits allow a full turn either way, so one direction can be held as two values, such as
    // -pi/2 and 3*pi/2. The computations use the axes only through sine and cosine, where both
    // give the same result.
    LayoutAxis.InitAngle(NAngle(0.0), NAngle(-NAngle::TWO_PI), NAngle(NAngle::TWO_PI), "LayoutAxis");
    LayoutAxis.SetUnit(NUIParam::UNIT_DEGREE);
    LayoutAxis.SetEmptyMeansInvalid(false);
    LayoutAxis.SetUILabel("LayoutAxis");

    Prism.Init(0.0, -CURVE_LIMIT, CURVE_LIMIT, "Prism");
    Prism.SetUnit(NUIParam::UNIT_DIOPTRE);
    Prism.SetEmptyMeansInvalid(false);
    Prism.SetUILabel("Prism");

    PrismAxis.InitAngle(NAngle(0.0), NAngle(-NAngle::TWO_PI), NAngle(NAngle::TWO_PI), "PrismAxis");
    PrismAxis.SetUnit(NUIParam::UNIT_DEGREE);
    PrismAxis.SetEmptyMeansInvalid(false);
    PrismAxis.SetUILabel("PrismAxis");

    // The lower limit matters to GetLensSag, which multiplies by index - 1: at 1.0 the radius of
    // curvature is 0 and so is the surface height, and below it the radius would turn negative.
    Index.Init(DEFAULT_INDEX, 1.0, 2.0, "Index");
    Index.SetUILabel("Index");

    mGroup.AddParam(&BaseCurve);
    mGroup.AddParam(&CrossCurve);
    mGroup.AddParam(&LayoutAxis);
    mGroup.AddParam(&Prism);
    mGroup.AddParam(&PrismAxis);
    mGroup.AddParam(&Index);

    mChecks.SetOwner(this);
    mChecks.AddCheck(&BaseCurve, CURVE_CHECK_MASK, "ERR_BASE_CURVE_INVALID");
    mChecks.AddCheck(&CrossCurve, CURVE_CHECK_MASK, "ERR_CROSS_CURVE_INVALID");
    mChecks.AddCheck(&LayoutAxis, CURVE_CHECK_MASK, "ERR_LAYOUT_AXIS_INVALID");
    mChecks.AddCheck(&Prism, CURVE_CHECK_MASK, "ERR_PRISM_INVALID");
    mChecks.AddCheck(&PrismAxis, CURVE_CHECK_MASK, "ERR_PRISM_AXIS_INVALID");
    mChecks.AddCheck(&Index, CURVE_CHECK_MASK, "ERR_INDEX_INVALID");
}

NLensCurve::~NLensCurve() = default;

// Copies parameter by parameter, since mGroup and mChecks were given the addresses of this
// object's own parameters and must go on referring to them.
NLensCurve& NLensCurve::operator=(const NLensCurve& other)
{
    if (this == &other)
        return *this;
    mIsFront = other.mIsFront;
    BaseCurve = other.BaseCurve;
    CrossCurve = other.CrossCurve;
    CopyAngle(LayoutAxis, other.LayoutAxis);
    Prism = other.Prism;
    CopyAngle(PrismAxis, other.PrismAxis);
    Index = other.Index;
    return *this;
}

// These are the defaults the constructor passes to Init, so both places have to change together.
void NLensCurve::Clear()
{
    BaseCurve.SetValue(UNSET_CURVE);
    CrossCurve.SetValue(UNSET_CURVE);
    LayoutAxis.SetValue(0.0);
    Prism.SetValue(0.0);
    PrismAxis.SetValue(0.0);
    Index.SetValue(DEFAULT_INDEX);
}

double NLensCurve::GetLensCurve(const NAngle& a) const
{
    // Without a valid cross curve there is no cylinder and the direction plays no part.
    if (!CrossCurve.IsValid())
        return BaseCurve.GetValue();
    if (!BaseCurve.IsValid())
        return 0.0;
    // An empty cross curve is not invalid (see SetEmptyMeansInvalid in the constructor), so it
    // gets past the first test and has to be turned into a cylinder of 0 here.
    const double cylinder = CrossCurve.IsEmpty() ? 0.0 : CrossCurve.GetValue() - BaseCurve.GetValue();
    double theta = a.GetRadians();
    if (LayoutAxis.IsValid())
        theta -= LayoutAxis.GetValue();
    // The squared sine blends the two curves: 0 along the layout axis gives the base curve, 1 at
    // 90 degrees to it the cross curve. With base 4, cross 6 and axis 0, a direction of 30 degrees
    // gives 4 + 2 * 0.25 = 4.5.
    const double s = std::sin(theta);
    return BaseCurve.GetValue() + cylinder * s * s;
}

double NLensCurve::GetPrismThickness(const NAngle& a, double r) const
{
    if (!Prism.IsValid() || !PrismAxis.IsValid())
        return 0.0;
    // The cosine makes the share largest along the prism axis, 0 across it and negative on the
    // opposite side. Prism 2 at radius 26.5 gives 1 mm along the axis and -1 mm opposite to it.
    return r * Prism.GetValue() * std::cos(PrismAxis.GetValue() - a.GetRadians()) / PRISM_DIVISOR;
}

double NLensCurve::GetLensSag(const NAngle& a, double r, bool keepSign) const
{
    const double k = GetLensCurve(a);
    const double n = Index.GetValue();
    double sag = 0.0;
    // A flat surface has no radius of curvature; skipping it avoids a division by zero and leaves
    // only the prism thickness.
    if (k != 0.0)
    {
        // The factor 1000 turns metres into mm, as a dioptre is 1/m. Index 1.53 and curve 5.3 give
        // a radius of 100; at r = 60 the height is 100 - 80 = 20.
        const double rho = (n - 1.0) * 1000.0 / std::fabs(k);
        // The sphere is symmetric in r; beyond its radius it has its full depth.
        sag = std::fabs(r) > rho ? rho : rho - std::sqrt(rho * rho - r * r);
        if (k < 0.0)
            sag = -sag;
    }
    // The sign is settled before the prism is added, so keepSign turns only the height of the
    // sphere and never the prism thickness.
    if (!keepSign)
        sag = -sag;
    return sag + GetPrismThickness(a, r);
}

NAngle NLensCurve::GetLensAngle(const NShapePoint& point)
{
    const double theta = point.A.GetRawValue();
    const double k = GetLensCurve(NAngle(theta));
    // Uses the fixed radius constant for index 1.53, not the Index parameter that GetLensSag
    // reads. Curve 5 gives 106, so a point at radius 53 has ratio 0.5 and a slope of 30 degrees. A
    // flat surface gets a huge radius instead of a division by zero, which makes the slope
    // practically 0.
    const double rho = k != 0.0 ? RADIUS_AT_DEFAULT_INDEX / std::fabs(k) : static_cast<double>(FLT_MAX);
    const double ratio = point.R.GetValue() / rho;
    // Past the rim of the sphere there is no surface: take the slope at the rim.
    return NAngle(std::asin(std::clamp(ratio, -1.0, 1.0)));
}

bool NLensCurve::IsFront() const
{
    return mIsFront;
}

NSetupGroup* NLensCurve::GetGroup()
{
    return &mGroup;
}

const NJobValidCheck& NLensCurve::GetValidCheck() const
{
    return mChecks;
}

} // namespace NJob
