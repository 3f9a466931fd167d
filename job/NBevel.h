#pragma once

#include "NEdgeAngle.h"
#include "NJobValidCheck.h"
#include "NListItem.h"
#include "NObserver.h"
#include "NSetupGroup.h"
#include "NUIDoubleParam.h"
#include "NUIListParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of the bevel and the step bevel.
class NBevel_Language : public NUtils::NWLanguageDefinition
{
public:
    NBevel_Language();
    void DefineText() override;
};

// Where the bevel sits on a lens's edge (Type), with its modifier (mm or %) and
// curve, and the angle of the bevel (EdgeAngle). The position decides what the
// modifier means and which fields the panel shows and requires.
//
// The offered positions depend on the group name: a name with "Bevel" offers the
// lens bevel's positions, a name with "Shelf" those of a step (shelf).
class NBevel : public NObserver, public NUtils::NWLanguage
{
public:
    // Ids of the position list (there is no 9).
    enum POSITION
    {
        POSITION_UNKNOWN = 0,
        POSITION_AUTOMATIC = 1,
        POSITION_BACK = 2,
        POSITION_CENTER = 3,
        POSITION_BASE = 4,
        POSITION_BASE_PERCENT = 5,
        POSITION_FIXED = 6,
        POSITION_PERCENT = 7,
        POSITION_BEVEL = 8,
        POSITION_FRONT = 10
    };
    // Check mask of the bevel's entries.
    static constexpr unsigned int CHECK_MASK = 4;

    // The group is named by name and appended to parent's child groups.
    NBevel(const char* name, NSetupGroup* parent);
    NBevel(const NBevel&) = delete;
    NBevel& operator=(const NBevel&) = delete;
    ~NBevel() override;

    // Reacts to a change of its own Type only (the position change).
    void UpdateObserver(NObservable* subject, void* data) override;
    // Default position ("Fixed" for a shelf, "Automatic" otherwise), modifier and
    // curve 0, no remembered modifiers.
    virtual void Clear();

    // Shows, hides and requires Modifier and Curve for the selected position.
    void UpdateFieldVisibility();
    // Adds the item to Type when add is set, otherwise destroys it.
    void AddListItemIfNeeded(bool add, NListItem* item);

    NSetupGroup* GetGroup();
    const NJobValidCheck& GetValidCheck() const;

protected:
    // The group name contains "Shelf".
    bool IsShelf() const;

    NSetupGroup mGroup;
    NJobValidCheck mChecks;

private:
    // The position change: remembers the modifier of the position left and gives
    // Modifier the range, value and unit of the new one.
    void ChangePosition();
    // Range and value of Modifier for a length or percent position.
    void ApplyModifierRange(double min, double max, double remembered, int unit);
    static bool IsPercentPosition(int id);
    static bool IsLengthPosition(int id);

    int mPreviousPosition;

public:
    NUIListParam Type;       // position, panel label "Position"
    NUIDoubleParam Modifier; // mm (-30..30) or % (0..100) by position
    NUIDoubleParam Curve;    // dpt
    NEdgeAngle EdgeAngle;

private:
    // Modifier values last left on a length and on a percent position;
    // UNSET_MODIFIER when none.
    double mLengthModifier;
    double mPercentModifier;
};

} // namespace NJob
