#pragma once

#include "NAngleParam.h"
#include "NDoubleParam.h"
#include "NJobValidCheck.h"
#include "NListParam.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of a side-drill feature.
class NSideDrillFeature_Language : public NUtils::NWLanguageDefinition
{
public:
    NSideDrillFeature_Language();
    void DefineText() override;
};

// A hole, slot or rectangle drilled into the side of a lens: placed by a start
// and an end angle around the lens with a distance each, with diameter, depth and
// two tilt angles. Plain values; the feature observes nothing.
class NSideDrillFeature : public NUtils::NWLanguage
{
public:
    enum TYPE
    {
        TYPE_NONE = 0,
        TYPE_HOLE_SLOT = 1,
        TYPE_RECT = 2
    };

    // The feature's group is named by name and appended to parent's child groups
    // when parent is not null.
    NSideDrillFeature(const char* name, NSetupGroup* parent);
    // A feature of no parent group, its group named like other's, with other's
    // Type selection and the value, range, default and validity of its numbers.
    NSideDrillFeature(const NSideDrillFeature& other);
    NSideDrillFeature& operator=(const NSideDrillFeature&) = delete;
    // Takes its group out of the parent (by name).
    ~NSideDrillFeature() override;

    void Initialize();
    // Mirrors the feature for the other eye: both angles a become pi - a, the
    // rotational angle changes sign. A result outside its range stays, invalid.
    void FlipFeature();

    NSetupGroup* GetGroup();
    const NSetupGroup* GetGroup() const;
    const NJobValidCheck& GetValidCheck() const;

private:
    NSetupGroup* mParentGroup;
    NJobValidCheck mValidCheck;

public:
    NShape* mShape; // not owned; given by the side drill that holds the feature

private:
    NSetupGroup mGroup;

public:
    NListParam Type; // TYPE
    NAngleParam StartAngle;
    NDoubleParam StartDistance; // mm
    NAngleParam EndAngle;
    NDoubleParam EndDistance; // mm
    NDoubleParam Diameter;    // mm
    NDoubleParam Depth;       // mm
    NAngleParam LateralAngle;
    NAngleParam RotationalAngle;
};

} // namespace NJob
