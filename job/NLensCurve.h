#pragma once

#include "NAngle.h"
#include "NJobValidCheck.h"
#include "NSetupGroup.h"
#include "NUIAngleParam.h"
#include "NUIDoubleParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

class NShapePoint;

// Texts of a lens surface.
class NLensCurve_Language : public NUtils::NWLanguageDefinition
{
public:
    NLensCurve_Language();
    void DefineText() override;
};

// One surface of a lens: base curve and cross curve in dioptres (toric when they
// differ), the axis of the base curve, an optional prism with its base direction,
// and the refractive index. It answers the surface's curve, sag and slope in a
// direction of the lens (angles in radians, lengths in mm).
//
// A base or cross curve of -50 lies outside -30..30: a new or cleared surface has
// no curves until the job sets them.
class NLensCurve : public NUtils::NWLanguage
{
public:
    // Curve value of a surface that has none; outside the curve limits.
    static constexpr double UNSET_CURVE = -50.0;
    static constexpr double DEFAULT_INDEX = 1.53;

    // front: the front surface (or its backup). The group is named by name and
    // appended to parent's child groups when parent is not null.
    NLensCurve(bool front, const char* name, NSetupGroup* parent);
    NLensCurve(const NLensCurve&) = delete;
    // The group stays listed in its parent.
    ~NLensCurve() override;

    // The front flag, then each value with its limits, flags and panel attributes;
    // every target notifies and passes the value to a sharing partner. Group and
    // parent stay. The lens backs its surfaces up and restores them this way.
    NLensCurve& operator=(const NLensCurve& other);

    // Back to a new surface: curves unset, axis, prism and prism axis 0, index 1.53.
    void Clear();

    // The curve in dioptres in direction a.
    virtual double GetLensCurve(const NAngle& a) const;
    // Height of the surface at radius r in direction a plus the prism thickness;
    // positive towards a positive curve when keepSign, negated otherwise. A radius
    // beyond the radius of curvature gives the full depth of the sphere.
    virtual double GetLensSag(const NAngle& a, double r, bool keepSign) const;
    // Thickness the prism adds at radius r in direction a (0 without a prism).
    virtual double GetPrismThickness(const NAngle& a, double r) const;
    // Slope of the surface at the trace point, from its raw angle and its radius.
    // A point beyond the radius of curvature gets the slope at the sphere's rim
    // (pi/2, or -pi/2 for a negative radius) rather than no number.
    virtual NAngle GetLensAngle(const NShapePoint& point);

    bool IsFront() const;
    NSetupGroup* GetGroup();
    const NJobValidCheck& GetValidCheck() const;

private:
    bool mIsFront;
    NSetupGroup mGroup;
    NJobValidCheck mChecks;

public:
    NUIDoubleParam BaseCurve;  // dpt
    NUIDoubleParam CrossCurve; // dpt, in the direction of the layout axis + 90 degrees
    NUIAngleParam LayoutAxis;  // radians
    NUIDoubleParam Prism;
    NUIAngleParam PrismAxis; // radians
    NUIDoubleParam Index;
};

} // namespace NJob
