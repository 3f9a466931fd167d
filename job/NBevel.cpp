/*
 * Builds the position list with its dependent modifier and curve fields, and keeps them consistent
 * as the position changes. A change of Type reaches ChangePosition through UpdateObserver: it
 * stores the modifier of the position being left, gives Modifier the range, value and unit of the
 * new one, then lets UpdateFieldVisibility show or hide the fields. mPreviousPosition links one
 * change to the next, and two remembered modifiers keep millimetres and percent apart. The group
 * name decides which positions are offered.
 */
#include "NBevel.h"

#include <cfloat>
#include <string>

#include "NUIParam.h"
#include "NWClassID.h"

namespace NJob
{

namespace
{

// A remembered modifier that was never set.
constexpr double UNSET_MODIFIER = FLT_MAX;
constexpr double LENGTH_MODIFIER_LIMIT = 30.0;
constexpr double PERCENT_MODIFIER_MAX = 100.0;

// Case-sensitive, and the text may sit anywhere in the name, so a name holding both words counts
// as bevel and shelf.
bool NameContains(const NSetupGroup& group, const char* text)
{
    return group.GetName().find(text) != std::string::npos;
}

// Hidden, valid and not required, announced to its observers.
void HideAsOptional(NUIDoubleParam& param)
{
    param.SetVisible(false);
    param.SetValid(true);
    param.SetEmptyMeansInvalid(false);
    param.SetChanged(nullptr);
    param.NotifyObservers();
}

// Shown and required (invalid while empty), announced to its observers.
void ShowAsRequired(NUIDoubleParam& param)
{
    param.SetVisible(true);
    param.SetEmptyMeansInvalid(true);
    // A filled field keeps the validity it already had; only an empty one turns invalid here.
    if (param.IsEmpty())
        param.SetValid(false);
    param.SetChanged(nullptr);
    param.NotifyObservers();
}

} // namespace

NBevel_Language::NBevel_Language() : NWLanguageDefinition("NJob", "NBevel") {}

void NBevel_Language::DefineText()
{
    SetText("ERR_TYPE_INVALID", "The bevel type is invalid.");
    SetText("ERR_MODIFIER_INVALID", "The bevel modifier is invalid.");
    SetText("ERR_CURVE_INVALID", "The bevel curve is invalid.");
    SetText("ERR_INVALID_SHELF_WIDTH", "The shelf width is invalid");
    // The keys from here on must match the item texts in the NBevel constructor, which looks its
    // labels up by them.
    SetText("Automatic", "Automatic");
    SetText("Back", "Back");
    SetText("Center", "Center");
    SetText("Base", "Base");
    SetText("Base %", "Base %");
    SetText("Fixed", "Fixed");
    SetText("Percent", "Percent");
    SetText("Bevel", "Bevel");
    SetText("Front", "Front");
}

NBevel::NBevel(const char* name, NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NBevel")), mGroup(name), mPreviousPosition(POSITION_UNKNOWN),
      EdgeAngle("EdgeAngle", &mGroup), mLengthModifier(UNSET_MODIFIER), mPercentModifier(UNSET_MODIFIER)
{
    // Loaded before the list labels below ask for their translations.
    NBevel_Language texts;
    texts.LoadText();
    if (parent != nullptr)
        parent->mGroups.push_back(&mGroup);
    mChecks.SetOwner(this);

    // Only a starting range: ApplyModifierRange replaces it with -30..30 or 0..100.
    Modifier.Init(0.0, -20.0, 20.0, "Modifier");
    Modifier.SetUnit(NUIParam::UNIT_MM);
    Modifier.SetVisible(false);
    Modifier.SetUILabel("Modifier");
    Curve.Init(0.0, 0.0, 14.0, "Curve");
    Curve.SetUnit(NUIParam::UNIT_DIOPTRE);
    Curve.SetVisible(false);
    Curve.SetUILabel("Dpt");

    Type.SetName("Type");
    Type.SetUILabel("Position");
    // Every member is constructed by now, with no previous position and no remembered modifier, so
    // a notification during the list setup finds a usable state.
    Type.AddObserver(this);
    const bool bevel = NameContains(mGroup, "Bevel");
    const bool shelf = IsShelf();
    struct Item
    {
        const char* mText;
        int mId;
        bool mPresent;
    };
    // A "Shelf" name gets Base, Fixed and Bevel; a "Bevel" name gets all but Bevel. The "?" entry
    // is added for both.
    const Item items[] = {
        {"Automatic", POSITION_AUTOMATIC, bevel}, {"Back", POSITION_BACK, bevel},
        {"Center", POSITION_CENTER, bevel},       {"Base", POSITION_BASE, true},
        {"Base %", POSITION_BASE_PERCENT, bevel}, {"Fixed", POSITION_FIXED, true},
        {"Percent", POSITION_PERCENT, bevel},     {"Bevel", POSITION_BEVEL, shelf},
        {"Front", POSITION_FRONT, bevel},
    };
    AddListItemIfNeeded(true, new NListItem("?", "", POSITION_UNKNOWN, true, nullptr));
    for (const Item& item : items)
        AddListItemIfNeeded(item.mPresent,
                            new NListItem(GetTranslatedText(item.mText).GetText(), "", item.mId, true, nullptr));
    Type.GoToID(bevel ? POSITION_AUTOMATIC : POSITION_FIXED, NListParam::CHANGE_SELECTED);

    mGroup.AddParam(&Type);
    mGroup.AddParam(&Modifier);
    mGroup.AddParam(&Curve);
    mChecks.AddCheck(&Type, CHECK_MASK, "ERR_TYPE_INVALID");
    mChecks.AddCheck(&Modifier, CHECK_MASK, "ERR_MODIFIER_INVALID");
    mChecks.AddCheck(&Curve, CHECK_MASK, "ERR_CURVE_INVALID");
}

NBevel::~NBevel()
{
    // Type is a member and still exists here; it is destroyed after this body.
    Type.RemoveObserver(this);
}

// Takes over the item in either case, so the caller must not use the pointer afterwards.
void NBevel::AddListItemIfNeeded(bool add, NListItem* item)
{
    if (add)
        Type.AddItem(item);
    else
        delete item;
}

bool NBevel::IsShelf() const
{
    return NameContains(mGroup, "Shelf");
}

bool NBevel::IsPercentPosition(int id)
{
    return id == POSITION_BASE_PERCENT || id == POSITION_PERCENT;
}

bool NBevel::IsLengthPosition(int id)
{
    return id == POSITION_BACK || id == POSITION_BASE || id == POSITION_FIXED;
}

void NBevel::Clear()
{
    // Selecting can run ChangePosition, which stores the old modifier, so the memories are reset
    // only after this step.
    Type.GoToID(IsShelf() ? POSITION_FIXED : POSITION_AUTOMATIC, NListParam::CHANGE_SELECTED);
    // With no previous position, the next change stores nothing.
    mPreviousPosition = POSITION_UNKNOWN;
    Modifier.SetValue(0.0);
    Curve.SetValue(0.0);
    mLengthModifier = UNSET_MODIFIER;
    mPercentModifier = UNSET_MODIFIER;
}

void NBevel::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &Type)
        ChangePosition();
}

void NBevel::ChangePosition()
{
    if (Type.GetListItem(-1) == nullptr)
        return;
    const int id = Type.GetId();
    // The "?" entry leaves mPreviousPosition alone, so the next real position still stores the
    // modifier for the last real one.
    if (id == POSITION_UNKNOWN)
        return;
    const bool shelf = IsShelf();

    if (!shelf)
    {
        if (id == POSITION_AUTOMATIC || id == POSITION_CENTER)
        {
            // These positions need neither value: both count as given.
            Modifier.MarkSet();
            Modifier.SetValid(true);
            Modifier.SetEmptyMeansInvalid(false);
            Curve.MarkSet();
            Curve.SetEmptyMeansInvalid(false);
            Modifier.NotifyObservers();
            Curve.NotifyObservers();
        }
        else
        {
            Modifier.SetEmptyMeansInvalid(true);
        }
    }

    // Remember the modifier of the position being left, in its own kind.
    double* memory = nullptr;
    // Automatic, Center and unknown have no memory. With 1.5 entered at Back, going to Automatic
    // stores 1.5 as the length; returning to Back stores nothing and restores 1.5.
    if (IsPercentPosition(mPreviousPosition))
        memory = &mPercentModifier;
    else if (IsLengthPosition(mPreviousPosition) || mPreviousPosition == POSITION_BEVEL ||
             mPreviousPosition == POSITION_FRONT)
        memory = &mLengthModifier;
    if (memory != nullptr)
    {
        // This must precede ApplyModifierRange, which overwrites the value. For an empty field a
        // shelf keeps its older memory, while other bevels store 0.
        if (!Modifier.IsEmpty())
            *memory = Modifier.GetValue();
        else if (!shelf)
            *memory = 0.0;
    }

    if (IsPercentPosition(id))
        ApplyModifierRange(0.0, PERCENT_MODIFIER_MAX, mPercentModifier, NUIParam::UNIT_PERCENT);
    else if (IsLengthPosition(id) || mPreviousPosition == POSITION_FRONT)
        ApplyModifierRange(-LENGTH_MODIFIER_LIMIT, LENGTH_MODIFIER_LIMIT, mLengthModifier, NUIParam::UNIT_MM);
    else
        Modifier.SetUnit(NUIParam::UNIT_MM);

    Modifier.SetChanged(nullptr);
    Modifier.NotifyObservers();
    // Updated only now, because the choices of memory and range above need the position that was
    // left.
    mPreviousPosition = id;
    UpdateFieldVisibility();
}

void NBevel::ApplyModifierRange(double min, double max, double remembered, int unit)
{
    // Read before SetValue below can fill the field, so that a shelf's empty field can be emptied
    // again.
    const bool wasEmpty = Modifier.IsEmpty();
    // The limit setters of the panel bridge: no revalidation, no notification.
    NDoubleParam::StaticSetMinValue(&Modifier, std::to_string(min));
    NDoubleParam::StaticSetMaxValue(&Modifier, std::to_string(max));
    // The held value stays; it is judged against the new range.
    Modifier.SetValue(Modifier.GetRawValue(), false, nullptr, false, true);
    if (wasEmpty && IsShelf())
        Modifier.Clear();
    // An exact comparison works because the marker is only assigned and copied, never calculated.
    // A remembered 0 is therefore restored like any other value.
    if (remembered != UNSET_MODIFIER)
        Modifier.SetValue(remembered);
    Modifier.SetUnit(unit);
}

void NBevel::UpdateFieldVisibility()
{
    if (Type.GetListItem(-1) == nullptr)
        return;
    switch (Type.GetId())
    {
    case POSITION_AUTOMATIC:
    case POSITION_CENTER:
    case POSITION_FRONT:
        HideAsOptional(Curve);
        Modifier.SetVisible(false);
        break;
    case POSITION_BACK:
    case POSITION_FIXED:
    case POSITION_PERCENT:
        HideAsOptional(Curve);
        Modifier.SetVisible(true);
        break;
    case POSITION_BASE:
    case POSITION_BASE_PERCENT:
        ShowAsRequired(Curve);
        Modifier.SetVisible(true);
        break;
    // Modifier keeps the visibility it had under the previous position.
    case POSITION_BEVEL:
        HideAsOptional(Curve);
        break;
    default:
        break;
    }
}

NSetupGroup* NBevel::GetGroup()
{
    return &mGroup;
}

const NJobValidCheck& NBevel::GetValidCheck() const
{
    return mChecks;
}

} // namespace NJob
