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

// Texts of an edge-angle segment.
class NEdgeAngleSegment_Language : public NUtils::NWLanguageDefinition
{
public:
    NEdgeAngleSegment_Language();
    void DefineText() override;
};

// One angular segment of an edge angle: a range of trace angles that starts
// somewhere in [StartAngleMin, StartAngleMax] and ends somewhere in
// [EndAngleMin, EndAngleMax], with its own angle type and modifier.
//
// Whenever a range angle changes and all four are set, they must satisfy
// StartAngleMin <= StartAngleMax <= EndAngleMin <= EndAngleMax and span less
// than 360 degrees; otherwise the setter throws (the new value stays stored).
class NEdgeAngleSegment : public NObserver, public NUtils::NWLanguage
{
public:
    // Value and default of the range angles until something sets them; outside
    // the limits, so a new segment's range is unset (invalid).
    static constexpr double UNSET_ANGLE = -5.939047335254988e36;

    // The segment's group is named by name and appended to parent's child groups
    // when parent is not null.
    NEdgeAngleSegment(const char* name, NSetupGroup* parent);
    // A free segment (no parent) with other's group name, type and angles.
    NEdgeAngleSegment(const NEdgeAngleSegment& other);
    NEdgeAngleSegment& operator=(const NEdgeAngleSegment&) = delete;
    // Takes its group out of the parent (by name) and stops observing its angles.
    ~NEdgeAngleSegment() override;

    void Initialize();
    // The range check.
    void UpdateObserver(NObservable* subject, void* data) override;

    NSetupGroup* GetGroup();
    const NSetupGroup* GetGroup() const;
    const NJobValidCheck& GetValidCheck() const;

private:
    NSetupGroup* mParentGroup;
    NJobValidCheck mValidCheck;
    NSetupGroup mGroup;

public:
    NListParam Type;      // NEdgeAngle::TYPE_DYNAMIC or TYPE_FIXED
    NAngleParam Modifier; // 0..55 degrees
    NAngleParam StartAngleMin;
    NAngleParam StartAngleMax;
    NAngleParam EndAngleMin;
    NAngleParam EndAngleMax;
};

} // namespace NJob
