#pragma once

#include <string>
#include <vector>

#include "NEdgeAngleSegment.h"
#include "NIntParam.h"
#include "NJobValidCheck.h"
#include "NObserver.h"
#include "NSetupGroup.h"
#include "NUIAngleParam.h"
#include "NUIListParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of an edge angle.
class NEdgeAngle_Language : public NUtils::NWLanguageDefinition
{
public:
    NEdgeAngle_Language();
    void DefineText() override;
};

// The angle of a lens's groove or bevel: dynamic or fixed (Type), a modifier angle
// that applies when fixed, and optional angular segments of its own.
class NEdgeAngle : public NObserver, public NUtils::NWLanguage
{
public:
    // Type ids: the character codes of D and F.
    static constexpr int TYPE_DYNAMIC = 68;
    static constexpr int TYPE_FIXED = 70;
    // Largest Modifier of the angle and its segments: 55 degrees.
    static constexpr double MAX_MODIFIER = 0.9599310885968813;
    // Most segments a count from outside (a job file, the host) may ask for.
    static constexpr int MAX_SEGMENTS = 1000;

    // The group is named by name and appended to parent's child groups. A name
    // containing "Groove" starts dynamic, any other fixed.
    NEdgeAngle(const char* name, NSetupGroup* parent);
    NEdgeAngle(const NEdgeAngle&) = delete;
    NEdgeAngle& operator=(const NEdgeAngle&) = delete;
    // Deletes the segments; NumSegments becomes 0 (announced).
    ~NEdgeAngle() override;

    // Replaces the segments by NumSegments blank registered ones for a reader to
    // fill. A count above MAX_SEGMENTS throws "ERR_EDGE_ANGLE_TOO_MANY_SEGMENTS"
    // before anything changes (NumSegments follows the list again).
    void AllocateStorage();
    // NumSegments := number of segments (announced when it changes), then the
    // segment groups are named Segment0, Segment1, ... in list order.
    void UpdateNumSegments();
    // "Segment" followed by i in decimal; the edge styles name their segments alike.
    static std::string NameSegment(unsigned int i);
    // A free copy of segment i; "ERR_EDGE_ANGLE_OUT_OF_RANGE" outside the list.
    NEdgeAngleSegment operator[](int i) const;
    // The Modifier rule: shown while fixed, hidden (and valid) while dynamic.
    void UpdateObserver(NObservable* subject, void* data) override;

    NSetupGroup* GetGroup();
    const NSetupGroup* GetGroup() const;
    const NJobValidCheck& GetValidCheck() const;

private:
    NSetupGroup mGroup;
    NJobValidCheck mValidCheck;

public:
    std::vector<NEdgeAngleSegment*> mSegments; // owned; their groups are children of mGroup
    NUIListParam Type;
    NUIAngleParam Modifier; // 0..55 degrees, shown in degrees
    NIntParam NumSegments;
};

} // namespace NJob
