#pragma once

#include <vector>

#include "NEdgeStyleSegment.h"
#include "NIntParam.h"
#include "NJobValidCheck.h"
#include "NObserver.h"
#include "NSetupGroup.h"
#include "NUIListParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of an edge style.
class NEdgeStyle_Language : public NUtils::NWLanguageDefinition
{
public:
    NEdgeStyle_Language();
    void DefineText() override;
};

// The edge an eye's frame needs (plastic, metal, rimless, groove, custom), with
// optional angular segments that give the edge type over ranges of trace angles.
// Setting NumSegments rebuilds the segments as that many blank ones.
class NEdgeStyle : public NObserver, public NUtils::NWLanguage
{
public:
    // Frame type ids.
    static constexpr int TYPE_UNKNOWN = 0;
    static constexpr int TYPE_PLASTIC = 1;
    static constexpr int TYPE_METAL = 2;
    static constexpr int TYPE_RIMLESS = 3;
    static constexpr int TYPE_GROOVE = 4;
    static constexpr int TYPE_CUSTOM = 5;
    // Most segments a count from outside (a job file, the panel) may ask for.
    static constexpr int MAX_SEGMENTS = 1000;

    // Builds the group "EdgeStyle" as a child of the eye's group; no segments.
    explicit NEdgeStyle(NSetupGroup* parent);
    NEdgeStyle(const NEdgeStyle&) = delete;
    NEdgeStyle& operator=(const NEdgeStyle&) = delete;
    // Deletes the segments; NumSegments becomes 0 (not announced).
    ~NEdgeStyle() override;

    // Replaces the segments by NumSegments blank registered ones for a reader to
    // fill. A count above MAX_SEGMENTS throws "ERR_EDGE_STYLE_TOO_MANY_SEGMENTS"
    // before anything changes (NumSegments follows the list again).
    void AllocateStorage();
    // NumSegments := number of segments without notifying, then the segment groups
    // are named Segment0, Segment1, ... in list order.
    void UpdateNumSegments();
    // A free copy of segment i; "ERR_EDGE_STYLE_OUT_OF_RANGE" outside the list.
    NEdgeStyleSegment operator[](int i) const;
    // Appends a registered segment with the given segment's type and angles (the
    // index is not used: segments always go to the end). An angle pair that fails
    // the segment's check throws and leaves the list unchanged.
    void InsertSegment(unsigned int index, const NEdgeStyleSegment& segment);
    // Rebuilds the segments when NumSegments changes.
    void UpdateObserver(NObservable* subject, void* data) override;

    NSetupGroup* GetGroup();
    const NSetupGroup* GetGroup() const;
    const NJobValidCheck& GetValidCheck() const;

private:
    // A count above MAX_SEGMENTS throws "ERR_EDGE_STYLE_TOO_MANY_SEGMENTS",
    // NumSegments set back to the list.
    void CheckSegmentCount(int count);

    NSetupGroup mGroup;
    NJobValidCheck mValidCheck;

public:
    std::vector<NEdgeStyleSegment*> mSegments; // owned; their groups are children of mGroup
    NUIListParam Type;                         // frame type, panel label "Frame"
    NIntParam NumSegments;
};

} // namespace NJob
