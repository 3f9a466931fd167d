#pragma once

#include <string>

#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NJobValidCheck.h"
#include "NObserver.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NUIAngleParam.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

class NDrill;

// Texts of a drill feature.
class NDrillFeature_Language : public NUtils::NWLanguageDefinition
{
public:
    NDrillFeature_Language();
    void DefineText() override;
};

// A hole, slot or rectangle to be drilled into a lens: start and end point,
// diameter, signed depth and optional tilt, in one of three reference systems.
// Y is always measured from the trace origin; X is
// - CENTER (or NONE): from the trace origin,
// - BOX: inward from the box side on the feature's side,
// - EDGE: inward from the trace edge at the point's own height.
// The feature lies on the +X side when its trace is a right one and Side is
// NASAL, or a left one and Side is TEMPORAL.
//
// A connected feature (AddObservers) reacts to its own CoordSystem, AngleMode,
// UIDepthType and UIDepthEntry: it re-expresses StartX/EndX in the new reference
// system, shows Angle for ANGLE, and derives Depth from the depth entry.
class NDrillFeature : public NObserver, public NUtils::NWLanguage
{
public:
    enum TYPE
    {
        TYPE_NONE = 0,
        TYPE_HOLE = 1,
        TYPE_SLOT = 2,
        TYPE_RECT = 3
    };
    enum COORD_SYSTEM
    {
        COORD_NONE = 0,
        COORD_CENTER = 1,
        COORD_BOX = 2,
        COORD_EDGE = 3
    };
    enum SIDE
    {
        SIDE_NONE = 0,
        SIDE_NASAL = 1,
        SIDE_TEMPORAL = 2
    };
    enum DEPTH_TYPE
    {
        DEPTH_THROUGH = 0,
        DEPTH_REMOVE = 1,
        DEPTH_REMAIN = 2
    };
    enum ANGLE_MODE
    {
        ANGLE_MODE_NONE = 0,
        ANGLE_MODE_FRONT = 1,
        ANGLE_MODE_ANGLE = 2,
        ANGLE_MODE_BACK = 3
    };

    // ConvertToCenterCoords: the current CoordSystem.
    static constexpr unsigned int CURRENT_COORD_SYSTEM = static_cast<unsigned int>(-1);
    // The mask with which the job download runs the features' checks.
    static constexpr unsigned int JOB_DOWNLOAD_CHECK_MASK = 16;
    // The features' checks answer the general job check (4) and the job download.
    static constexpr unsigned int CHECK_MASK = 4 | JOB_DOWNLOAD_CHECK_MASK;

    // The feature's group is named by name and appended to parent's child groups
    // when parent is not null.
    NDrillFeature(const char* name, NSetupGroup* parent);
    // A feature of no drill and no parent group, its group named like other's,
    // with other's parameter states, trace, last reference system and reserve
    // values; it is active and not connected.
    NDrillFeature(const NDrillFeature& other);
    NDrillFeature& operator=(const NDrillFeature&) = delete;
    // Takes its group out of the parent (by name) and disconnects.
    ~NDrillFeature() override;

    void Initialize();
    void UpdateObserver(NObservable* subject, void* data) override;

    // Starts (once) and stops observing CoordSystem, AngleMode, UIDepthType and UIDepthEntry.
    void AddObservers();
    void RemoveObservers();

    // StartX and EndX from the given reference system (CURRENT_COORD_SYSTEM: the
    // current one) to centre values; CoordSystem itself stays. From CENTER or NONE
    // the values are set again and Side follows the sign of StartX.
    void ConvertToCenterCoords(unsigned int system);
    // Whether other, read against the given trace, mirrors this feature (other's
    // centre X negated). False without traces or points.
    bool IsMirrorImage(const NDrillFeature& other, NShape* trace) const;
    // StartX of this feature in centre values; the feature stays as it is.
    double GetStartXFromCenter() const;
    // Mirrors the X values for the other eye: centre values change sign (without
    // notification); box and edge values stay, as they count inward from the
    // feature's own side.
    void FlipCenterX();

    NSetupGroup* GetGroup();
    const NSetupGroup* GetGroup() const;
    const NJobValidCheck& GetValidCheck() const;

private:
    // The feature lies on the +X side of its trace.
    bool IsOnPositiveSide() const;
    // X of the trace edge at height y on the feature's side.
    double EdgeX(double y) const;
    // The reaction to a new CoordSystem.
    void ChangeCoordSystem(int system);
    // Shows UIDepthEntry unless THROUGH and sets Depth from it.
    void UpdateDepth();
    // Writes the value as read (out of range: the default) with this feature as
    // sender, notifying and refreshing the link.
    void SetAgain(NUIDoubleParam& param);
    void Set(NUIDoubleParam& param, double value);

    NSetupGroup* mParentGroup;
    NJobValidCheck mValidCheck;

public:
    // Whether the feature belongs to the mode the eye edits (lens or clip-on).
    bool mActive;

private:
    NSetupGroup mGroup;

public:
    NUIBoolParam Linked;
    NUIListParam Type;        // TYPE
    NUIListParam CoordSystem; // COORD_SYSTEM
    NUIListParam Side;        // SIDE
    NUIListParam UIDepthType; // DEPTH_TYPE
    NUIDoubleParam UIDepthEntry;
    NUIDoubleParam StartX;
    NUIDoubleParam StartY;
    NUIDoubleParam EndX;
    NUIDoubleParam EndY;
    NUIDoubleParam Diameter;
    NUIDoubleParam Depth;   // signed: + removes, - leaves that much
    NUIListParam AngleMode; // ANGLE_MODE
    NUIAngleParam Angle;    // tilt, shown for ANGLE only
    NUIIntParam DrillTag;   // 0 lens feature, 1 bridge hole, 2 clip hole
    NBoolParam Edited;
    NDoubleParam Increment; // panel editing step
    NShape* mShape;         // not owned; reference of box and edge values
    int mLastCoordSystem;   // id the X values were last expressed in

    // Reserve values the "DRILLE" record carries in its fields 12 to 15.
    double mReserveNumber1;
    double mReserveNumber2;
    std::string mReserveText;
    int mReserveInteger;
    // The drill that holds the feature; null for a free copy.
    NDrill* mDrill;
};

} // namespace NJob
