#pragma once

#include "NAngleParam.h"
#include "NJobValidCheck.h"
#include "NListParam.h"
#include "NObserver.h"
#include "NSetupGroup.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of an edge-style segment.
class NEdgeStyleSegment_Language : public NUtils::NWLanguageDefinition
{
public:
    NEdgeStyleSegment_Language();
    void DefineText() override;
};

// One angular segment of an eye's edge style: the edge type over the trace angles
// from StartAngle to EndAngle. Whenever an angle changes and both are set, the
// end must not lie before the start and the range must be below 360 degrees;
// otherwise the setter throws (the new value stays stored).
class NEdgeStyleSegment : public NObserver, public NUtils::NWLanguage
{
public:
    // Value and default of both angles until something sets them; outside the
    // limits, so a new segment's range is unset (invalid).
    static constexpr double UNSET_ANGLE = -5.939047335254988e36;

    // The segment's group is named by name and appended to parent's child groups
    // when parent is not null.
    NEdgeStyleSegment(const char* name, NSetupGroup* parent);
    // A free segment (no parent) with other's group name, type and angles.
    NEdgeStyleSegment(const NEdgeStyleSegment& other);
    NEdgeStyleSegment& operator=(const NEdgeStyleSegment&) = delete;
    // Takes its group out of the parent (by name) and stops observing its angles.
    ~NEdgeStyleSegment() override;

    void Initialize();
    // Mirrors the segment for the other eye: [s, e] becomes [pi - e, pi - s]. The
    // pair is judged as a whole, so a segment that passes its check still does.
    void FlipSegment();
    // The angle-order check.
    void UpdateObserver(NObservable* subject, void* data) override;

    NSetupGroup* GetGroup();
    const NSetupGroup* GetGroup() const;
    const NJobValidCheck& GetValidCheck() const;

private:
    NSetupGroup* mParentGroup;
    NJobValidCheck mValidCheck;
    NSetupGroup mGroup;

public:
    // 0 "?", 1 Plastic, 2 Metal, 3 Rimless, 4 Groove, 5 Custom, 6 Back SB, 7 Front SB
    NListParam Type;
    NAngleParam StartAngle; // -720..720 degrees
    NAngleParam EndAngle;   // -720..720 degrees
};

} // namespace NJob
