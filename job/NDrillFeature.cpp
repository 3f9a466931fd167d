/*
 * Holds one drill feature as a set of UI parameters and keeps them consistent while they change.
 * Both constructors run Initialize, which fills the lists, ranges and checks. After AddObservers,
 * a change of a watched parameter enters UpdateObserver, which shows the angle, derives the signed
 * depth or moves the X values into the new reference system. That move goes by way of centre
 * values, and mLastCoordSystem tells which system the stored numbers are in. Box and edge values
 * need mShape. The const queries convert a disconnected copy, so the feature itself stays as it
 * is.
 */
#include "NDrillFeature.h"

#include <cmath>

#include "NAngle.h"
#include "NListItem.h"
#include "NWClassID.h"

namespace NJob
{
namespace
{
// Start and end X of two mirrored features agree within this (mm).
const double MIRROR_TOLERANCE = 1e-5;

// Ids count up from 0 in the order of the texts, and the feature compares them with its enum
// values. The order passed in must therefore follow the enum: for CoordSystem, "BOX" comes third
// and gets id 2, which is COORD_BOX.
void AddItems(NUIListParam& list, const NUtils::NWLanguage& texts, std::initializer_list<const char*> ids)
{
    int id = 0;
    for (const char* text : ids)
        list.AddItem(new NListItem(texts.GetTranslatedText(text).GetText(), "", id++, true, nullptr));
}
} // namespace

NDrillFeature_Language::NDrillFeature_Language() : NWLanguageDefinition("NJob", "NDrillFeature") {}

void NDrillFeature_Language::DefineText()
{
    // The keys have to match those used in Initialize, where AddItems looks up the list texts and
    // the checks name the ERR_ ones.
    SetText("ERR_TYPE_INVALID", "The drill feature type is invalid.");
    SetText("ERR_COORD_SYSTEM_INVALID", "The drill feature coordinate system is invalid.");
    SetText("ERR_SIDE_INVALID", "The drill feature side is invalid.");
    SetText("ERR_START_X_INVALID", "The drill feature start X is invalid.");
    SetText("ERR_START_Y_INVALID", "The drill feature start Y is invalid.");
    SetText("ERR_END_X_INVALID", "The drill feature end X is invalid.");
    SetText("ERR_END_Y_INVALID", "The drill feature end Y is invalid.");
    SetText("ERR_DIAMETER_INVALID", "The drill feature diameter is invalid.");
    SetText("ERR_DEPTH_INVALID", "The drill feature depth is invalid.");
    SetText("ERR_ANGLE_MODE_INVALID", "The drill feature angle mode is invalid.");
    SetText("ERR_ANGLE_INVALID", "The drill feature angle is invalid.");
    SetText("ALL_FEATURES", "All Features");
    SetText("MODIFIED_FEATURES", "Modified Features");
    SetText("NONE", "None");
    SetText("HOLE", "Hole");
    SetText("SLOT", "Slot");
    SetText("RECT", "Rectangle");
    SetText("CENTER", "Center");
    SetText("EDGE", "Edge");
    SetText("BOX", "Box");
    SetText("NASAL", "Nasal");
    SetText("TEMPORAL", "Temporal");
    SetText("FRONT", "Front");
    SetText("BACK", "Back");
    SetText("ANGLE", "Angle");
    SetText("THROUGH", "Through");
    SetText("REMOVE", "Remove");
    SetText("REMAIN", "Remain");
}

NDrillFeature::NDrillFeature(const char* name, NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NDrillFeature")), mParentGroup(parent), mActive(true), mGroup(name),
      mShape(nullptr), mLastCoordSystem(COORD_NONE), mReserveNumber1(0.0), mReserveNumber2(0.0), mReserveInteger(0),
      mDrill(nullptr)
{
    // The parent stores the address of a member, so the feature has to stay in one place until the
    // destructor takes the group out again.
    if (mParentGroup != nullptr)
        mParentGroup->mGroups.push_back(&mGroup);
    Initialize();
}

NDrillFeature::NDrillFeature(const NDrillFeature& other)
    : NObserver(), NWLanguage(NUtils::NWClassID("NJob", "NDrillFeature")), mParentGroup(nullptr), mActive(true),
      mGroup(other.mGroup.GetName()), mShape(nullptr), mLastCoordSystem(COORD_NONE), mReserveNumber1(0.0),
      mReserveNumber2(0.0), mReserveInteger(0), mDrill(nullptr)
{
    // Initialize writes defaults into the parameters, so it has to run before the copying. A
    // parameter added to the class needs its own line below, or copies carry the default and
    // IsMirrorImage works on it.
    Initialize();
    Linked = other.Linked;
    Type = other.Type;
    CoordSystem = other.CoordSystem;
    Side = other.Side;
    UIDepthType = other.UIDepthType;
    UIDepthEntry = other.UIDepthEntry;
    StartX = other.StartX;
    StartY = other.StartY;
    EndX = other.EndX;
    EndY = other.EndY;
    Diameter = other.Diameter;
    Depth = other.Depth;
    AngleMode = other.AngleMode;
    Angle = other.Angle;
    DrillTag = other.DrillTag;
    Edited = other.Edited;
    Increment = other.Increment;
    mShape = other.mShape;
    // The copied X values are still in other's system, so the id describing them comes along. With
    // COORD_NONE a later change would read a box value as a centre value.
    mLastCoordSystem = other.mLastCoordSystem;
    mReserveNumber1 = other.mReserveNumber1;
    mReserveNumber2 = other.mReserveNumber2;
    mReserveText = other.mReserveText;
    mReserveInteger = other.mReserveInteger;
}

NDrillFeature::~NDrillFeature()
{
    // A copy has no parent and skips this.
    if (mParentGroup != nullptr && !mGroup.GetName().empty())
        mParentGroup->RemoveGroup(mGroup.GetName());
    RemoveObservers();
}

// The constructors call this once. A second call would add the list items, group entries and
// checks again.
void NDrillFeature::Initialize()
{
    NDrillFeature_Language texts;
    texts.LoadText();
    mValidCheck.SetOwner(this);

    Linked.Init(false, "Linked");

    Type.SetName("Type");
    Type.SetUILabel("Type");
    AddItems(Type, *this, {"NONE", "HOLE", "SLOT", "RECT"});
    CoordSystem.SetName("CoordSystem");
    CoordSystem.SetUILabel("Reference");
    AddItems(CoordSystem, *this, {"NONE", "CENTER", "BOX", "EDGE"});
    Side.SetName("Side");
    Side.SetUILabel("Side");
    AddItems(Side, *this, {"NONE", "NASAL", "TEMPORAL"});
    UIDepthType.SetName("UIDepthType");
    UIDepthType.SetUILabel("Depth");
    AddItems(UIDepthType, *this, {"THROUGH", "REMOVE", "REMAIN"});

    // The entry is unsigned, 0 to 10, while Depth below runs from -10 to 10. UpdateDepth puts the
    // choice between REMOVE and REMAIN into the sign, so both ranges must reach equally far.
    UIDepthEntry.Init(0.0, 0.0, 10.0, "UIDepthEntry");
    UIDepthEntry.SetUILabel("Depth");
    UIDepthEntry.SetUnit(NUIParam::UNIT_MM);
    UIDepthEntry.SetVisible(false);
    // The four coordinates share the range -50 to 50 in whichever reference system they are
    // expressed, so converted values have to fit it too.
    NUIDoubleParam* coordinates[] = {&StartX, &StartY, &EndX, &EndY};
    const char* names[] = {"StartX", "StartY", "EndX", "EndY"};
    for (int i = 0; i < 4; ++i)
    {
        coordinates[i]->Init(0.0, -50.0, 50.0, names[i]);
        coordinates[i]->SetUILabel(names[i]);
    }
    Diameter.Init(0.0, 0.0, 5.0, "Diameter");
    Diameter.SetUILabel("Diameter");
    Diameter.SetUnit(NUIParam::UNIT_MM);
    Depth.Init(0.0, -10.0, 10.0, "Depth");
    Depth.SetUnit(NUIParam::UNIT_MM);

    AngleMode.SetName("AngleMode");
    AddItems(AngleMode, *this, {"NONE", "FRONT", "ANGLE", "BACK"});
    // The limits are given in radians although the unit is degrees: 40 degrees is about 0.698.
    Angle.InitAngle(NAngle(0.0), NAngle(0.0), NAngle(NAngle::DegreesToRadians(40.0)), "Angle");
    Angle.SetUnit(NUIParam::UNIT_DEGREE);
    Angle.SetVisible(false);
    DrillTag.Init(0, 0, 2147483647, "DrillTag");
    Edited.Init(false, "Edited");
    Increment.Init(0.1, 0.01, 1.0, "Increment");

    // Linked, Edited and Increment are left out, so code that works through the group does not see
    // them.
    NParam* grouped[] = {&Type,     &CoordSystem, &Side,      &StartX, &StartY,   &EndX,        &EndY,
                         &Diameter, &Depth,       &AngleMode, &Angle,  &DrillTag, &UIDepthType, &UIDepthEntry};
    for (NParam* param : grouped)
        mGroup.AddParam(param);

    // The last argument is a text key from DefineText. DrillTag, the depth type and the depth
    // entry have no check of their own, but the Depth derived from them does.
    mValidCheck.AddCheck(&Type, CHECK_MASK, "ERR_TYPE_INVALID");
    mValidCheck.AddCheck(&CoordSystem, CHECK_MASK, "ERR_COORD_SYSTEM_INVALID");
    mValidCheck.AddCheck(&Side, CHECK_MASK, "ERR_SIDE_INVALID");
    mValidCheck.AddCheck(&StartX, CHECK_MASK, "ERR_START_X_INVALID");
    mValidCheck.AddCheck(&StartY, CHECK_MASK, "ERR_START_Y_INVALID");
    mValidCheck.AddCheck(&EndX, CHECK_MASK, "ERR_END_X_INVALID");
    mValidCheck.AddCheck(&EndY, CHECK_MASK, "ERR_END_Y_INVALID");
    mValidCheck.AddCheck(&Diameter, CHECK_MASK, "ERR_DIAMETER_INVALID");
    mValidCheck.AddCheck(&Depth, CHECK_MASK, "ERR_DEPTH_INVALID");
    mValidCheck.AddCheck(&AngleMode, CHECK_MASK, "ERR_ANGLE_MODE_INVALID");
    mValidCheck.AddCheck(&Angle, CHECK_MASK, "ERR_ANGLE_INVALID");
}

// The coordinates and Depth are not watched, so the values a reaction writes do not come back to
// this feature.
void NDrillFeature::AddObservers()
{
    CoordSystem.AddObserver(this);
    AngleMode.AddObserver(this);
    UIDepthType.AddObserver(this);
    UIDepthEntry.AddObserver(this);
}

// Must name the same parameters as AddObservers. The destructor also calls it on features that
// were never connected.
void NDrillFeature::RemoveObservers()
{
    CoordSystem.RemoveObserver(this);
    AngleMode.RemoveObserver(this);
    UIDepthType.RemoveObserver(this);
    UIDepthEntry.RemoveObserver(this);
}

// The reaction is picked by the address of the reporting parameter. A CoordSystem report whose id
// equals mLastCoordSystem is ignored, as the X values are already in that system.
void NDrillFeature::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &AngleMode)
        Angle.SetVisible(AngleMode.GetId() == ANGLE_MODE_ANGLE);
    else if (subject == &UIDepthType || subject == &UIDepthEntry)
        UpdateDepth();
    else if (subject == &CoordSystem && CoordSystem.GetId() != mLastCoordSystem)
        ChangeCoordSystem(CoordSystem.GetId());
}

// THROUGH yields 0, REMOVE the entry itself and REMAIN its negative: an entry of 2 with REMAIN
// gives a Depth of -2.
void NDrillFeature::UpdateDepth()
{
    const int type = UIDepthType.GetId();
    UIDepthEntry.SetVisible(type != DEPTH_THROUGH);
    double depth = 0.0;
    if (type == DEPTH_REMOVE)
        depth = UIDepthEntry.GetValue();
    else if (type == DEPTH_REMAIN)
        depth = -UIDepthEntry.GetValue();
    Set(Depth, depth);
}

void NDrillFeature::Set(NUIDoubleParam& param, double value)
{
    param.SetValue(value, false, this, true, true);
}

// Used for values a conversion leaves alone, so that observers hear of them together with the
// changed ones.
void NDrillFeature::SetAgain(NUIDoubleParam& param)
{
    Set(param, param.GetValue());
}

bool NDrillFeature::IsOnPositiveSide() const
{
    // Without a trace the eye is unknown and the answer is false, so false alone does not prove
    // the -X side. Callers test mShape before they rely on it.
    if (mShape == nullptr || Side.GetNumberOfItems() == 0)
        return false;
    const int side = Side.GetId();
    return (side == SIDE_NASAL && mShape->mSide == 'R') || (side == SIDE_TEMPORAL && mShape->mSide == 'L');
}

// Uses mShape without a test, so the caller must have checked it.
double NDrillFeature::EdgeX(double y) const
{
    return mShape->GetXAtY(y, static_cast<unsigned int>(Side.GetId()));
}

// Works in two steps, old system to centre and centre to new, so no direct conversion between box
// and edge is needed. On the +X side with the edge at 22 and the box side at 25, an edge value of
// 4 becomes 18 and then a box value of 7.
void NDrillFeature::ChangeCoordSystem(int system)
{
    ConvertToCenterCoords(static_cast<unsigned int>(mLastCoordSystem));
    const bool hole = Type.GetId() == TYPE_HOLE;
    switch (system)
    {
    // The first step already left centre values, so they are only announced again.
    case COORD_NONE:
    case COORD_CENTER:
        SetAgain(StartX);
        SetAgain(StartY);
        SetAgain(EndX);
        SetAgain(EndY);
        break;
    case COORD_BOX:
        // Box and edge values need the trace; without one they stay centre values.
        if (mShape != nullptr)
        {
            double maxX = 0.0;
            double minX = 0.0;
            {
                // The box is derived and read under the trace's lock: a renderer may derive it meanwhile.
                const auto lock = mShape->LockTrace();
                mShape->Recalculate();
                maxX = mShape->mMaxX;
                minX = mShape->mMinX;
            }
            // Both X values are read before the first Set, because Set notifies observers and one
            // of them may write EndX.
            const double startX = StartX.GetValue();
            const double endX = EndX.GetValue();
            // The sign of the centre value picks the box side. With a box from -25 to 25, 20 gives
            // 25 - 20 = 5 and -20 gives -20 + 25 = 5.
            Set(StartX, startX >= 0.0 ? maxX - startX : startX - minX);
            // A hole has a single centre, so its end takes StartX as it was stored, after any
            // range handling.
            Set(EndX, hole ? StartX.GetValue() : (endX >= 0.0 ? maxX - endX : endX - minX));
            SetAgain(StartY);
            SetAgain(EndY);
        }
        break;
    case COORD_EDGE:
        if (mShape != nullptr)
        {
            mShape->Recalculate();
            // Each end is measured from the edge at its own height, so a slanted slot can have two
            // different edge positions.
            const double startEdge = EdgeX(StartY.GetValue());
            const double endEdge = EdgeX(EndY.GetValue());
            const double startX = StartX.GetValue();
            const double endX = EndX.GetValue();
            // Both branches count inward: an edge at 22 with X at 18 gives 4, and an edge at -22
            // with X at -18 gives -18 + 22 = 4.
            if (IsOnPositiveSide())
            {
                Set(StartX, startEdge - startX);
                Set(EndX, hole ? StartX.GetValue() : endEdge - endX);
            }
            else
            {
                Set(StartX, startX - startEdge);
                Set(EndX, hole ? StartX.GetValue() : endX - endEdge);
            }
            SetAgain(StartY);
            SetAgain(EndY);
        }
        break;
    default:
        break;
    }
    // Updated last, because the first step above still needed the old id. The next change starts
    // from this one.
    mLastCoordSystem = system;
}

void NDrillFeature::ConvertToCenterCoords(unsigned int system)
{
    // The marker is -1 cast to unsigned and cannot collide with the ids 0 to 3. An id without a
    // case below leaves the values alone.
    const int from = system == CURRENT_COORD_SYSTEM ? CoordSystem.GetId() : static_cast<int>(system);
    double maxX = 0.0;
    double minX = 0.0;
    // The bounds are copied out and the lock ends with this block, before Set notifies observers.
    // The feature manager is one that may lock a trace again, through GetStartXFromCenter.
    if (mShape != nullptr)
    {
        const auto lock = mShape->LockTrace();
        mShape->Recalculate();
        maxX = mShape->mMaxX;
        minX = mShape->mMinX;
    }
    const bool hole = Type.GetId() == TYPE_HOLE;
    // Type and side are read once, so a notification between two writes cannot change the formula
    // halfway.
    const bool positive = IsOnPositiveSide();
    switch (from)
    {
    case COORD_BOX:
        if (mShape != nullptr)
        {
            // Undoes the box step of ChangeCoordSystem: 5 in from a box side at 25 is 20, and 5 in
            // from -25 is -20. Side decides here, because an inward distance does not tell which
            // box side it counts from.
            Set(StartX, positive ? maxX - StartX.GetValue() : minX + StartX.GetValue());
            Set(EndX, hole ? StartX.GetValue() : (positive ? maxX - EndX.GetValue() : minX + EndX.GetValue()));
            SetAgain(StartY);
            SetAgain(EndY);
        }
        break;
    case COORD_EDGE:
        if (mShape != nullptr)
        {
            const double startEdge = EdgeX(StartY.GetValue());
            const double endEdge = EdgeX(EndY.GetValue());
            Set(StartX, positive ? startEdge - StartX.GetValue() : startEdge + StartX.GetValue());
            Set(EndX, hole ? StartX.GetValue() : (positive ? endEdge - EndX.GetValue() : endEdge + EndX.GetValue()));
            SetAgain(StartY);
            SetAgain(EndY);
        }
        break;
    case COORD_NONE:
    case COORD_CENTER:
        SetAgain(StartX);
        SetAgain(StartY);
        SetAgain(EndY);
        if (!hole)
            SetAgain(EndX);
        if (mShape != nullptr)
        {
            // In centre values the sign alone tells the side, and 0 counts as positive: a StartX
            // of 0 is nasal on a right trace and temporal on a left one. Later box and edge
            // conversions rely on the Side set here.
            const bool right = mShape->mSide == 'R';
            const bool nonNegative = StartX.GetValue() >= 0.0;
            const bool nasal = (nonNegative && right) || (!nonNegative && !right);
            Side.GoToID(nasal ? SIDE_NASAL : SIDE_TEMPORAL, NListParam::CHANGE_SELECTED);
        }
        break;
    default:
        break;
    }
}

bool NDrillFeature::IsMirrorImage(const NDrillFeature& other, NShape* trace) const
{
    if (mShape == nullptr || mShape->GetNumPoints() == 0 || trace == nullptr || trace->GetNumPoints() == 0)
        return false;
    // The flip has to precede the conversion, which derives Side from the new sign. An other at
    // centre X -20 becomes 20, and on a right trace that is nasal, just like this feature at 20 on
    // a right trace.
    NDrillFeature mirror(other);
    mirror.mShape = trace;
    mirror.FlipCenterX();
    NDrillFeature self(*this);
    self.ConvertToCenterCoords(CURRENT_COORD_SYSTEM);
    mirror.ConvertToCenterCoords(CURRENT_COORD_SYSTEM);

    // X values may have been computed from trace bounds and differ by rounding, so 20 and
    // 20.000005 still agree. The rest must be equal exactly. CoordSystem is compared too, so a box
    // feature does not match a centre one even at the same spot.
    return self.Type.GetId() == mirror.Type.GetId() && self.CoordSystem.GetId() == mirror.CoordSystem.GetId() &&
           self.Side.GetId() == mirror.Side.GetId() &&
           std::fabs(self.StartX.GetValue() - mirror.StartX.GetValue()) <= MIRROR_TOLERANCE &&
           self.StartY.GetValue() == mirror.StartY.GetValue() &&
           std::fabs(self.EndX.GetValue() - mirror.EndX.GetValue()) <= MIRROR_TOLERANCE &&
           self.EndY.GetValue() == mirror.EndY.GetValue() && self.Diameter.GetValue() == mirror.Diameter.GetValue() &&
           self.Depth.GetValue() == mirror.Depth.GetValue() && self.AngleMode.GetId() == mirror.AngleMode.GetId() &&
           self.Angle.GetDegrees() == mirror.Angle.GetDegrees() &&
           self.UIDepthType.GetId() == mirror.UIDepthType.GetId() &&
           self.UIDepthEntry.GetValue() == mirror.UIDepthEntry.GetValue() &&
           self.DrillTag.GetValue() == mirror.DrillTag.GetValue();
}

void NDrillFeature::FlipCenterX()
{
    // The item count is tested before the id, so a list without items leaves the values alone.
    if (CoordSystem.GetNumberOfItems() == 0 || CoordSystem.GetId() != COORD_CENTER)
        return;
    StartX.SetValue(-StartX.GetValue(), false, nullptr, false);
    EndX.SetValue(-EndX.GetValue(), false, nullptr, false);
}

double NDrillFeature::GetStartXFromCenter() const
{
    // The conversion writes and notifies, so it runs on a copy. Each call builds a whole feature
    // with its lists and checks, which matters inside loops.
    NDrillFeature copy(*this);
    copy.ConvertToCenterCoords(CURRENT_COORD_SYSTEM);
    return copy.StartX.GetValue();
}

// The pointer leads to a member and is valid only as long as the feature lives.
NSetupGroup* NDrillFeature::GetGroup()
{
    return &mGroup;
}

const NSetupGroup* NDrillFeature::GetGroup() const
{
    return &mGroup;
}

const NJobValidCheck& NDrillFeature::GetValidCheck() const
{
    return mValidCheck;
}

} // namespace NJob
