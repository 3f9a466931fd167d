/*
 * Keeps a lens's decentration entry and its signed offsets in step, in both directions. A change
 * of the entry reaches UpdateObserver, which derives both offsets from it. Labels and lens fields
 * go the other way: SetBlankToBlockX, SetBlankToBlockY and FollowField write the entry through
 * Enter, which then calls UpdateObserver itself. The label and offset pointers start out null and
 * have to be filled in before the label setters are called.
 */
#include "NLensDecentration.h"

#include <cmath>
#include <iostream>

#include "NListItem.h"
#include "NLog.h"

namespace
{

constexpr double MAX_DECENTRATION = 20.0;

// The count is tested first, so an empty list selects nothing and is not asked for an id.
bool SelectedIs(const NListParam& list, int id)
{
    return list.GetNumberOfItems() > 0 && list.GetId() == id;
}

bool AllValid(const NDoubleParam* a, const NDoubleParam* b, const NDoubleParam* c, const NDoubleParam* d)
{
    return a->IsValid() && b->IsValid() && c->IsValid() && d->IsValid();
}

} // namespace

NLensDecentration::NLensDecentration()
    : mIsRight(false), mDxGiven(false), mDyGiven(false), mBlankToBlockX(nullptr), mBlankToBlockY(nullptr),
      mIPD(nullptr), mNPD(nullptr), mDBL(nullptr), mOCHT(nullptr), mSEGHT(nullptr), mBCSGIN(nullptr), mBCSGUP(nullptr),
      mBCOCIN(nullptr), mBCOCUP(nullptr), mFBOCIN(nullptr), mFBOCUP(nullptr), mFBSGIN(nullptr), mFBSGUP(nullptr),
      mLogSource("LensDecentration")
{
    InOut.Init(0.0, 0.0, MAX_DECENTRATION, "InOut");
    InOut.SetUILabel("");
    UpDown.Init(0.0, 0.0, MAX_DECENTRATION, "UpDown");
    UpDown.SetUILabel("");

    XDir.SetName("XDir");
    XDir.AddItem(new NListItem("In", "", DIR_IN, true, nullptr));
    XDir.AddItem(new NListItem("Out", "", DIR_OUT, true, nullptr));
    XDir.GoToID(DIR_IN, NListParam::CHANGE_SELECTED);
    YDir.SetName("YDir");
    YDir.AddItem(new NListItem("Up", "", DIR_UP, true, nullptr));
    YDir.AddItem(new NListItem("Down", "", DIR_DOWN, true, nullptr));
    YDir.GoToID(DIR_UP, NListParam::CHANGE_SELECTED);

    // Observing starts only after limits, lists and selections are in place.
    InOut.AddObserver(this);
    UpDown.AddObserver(this);
    XDir.AddObserver(this);
    YDir.AddObserver(this);

    // A notification from these writes has no effect, as UpdateObserver returns while the offset
    // pointers are null.
    InOut.SetValue(0.0);
    UpDown.SetValue(0.0);
    mDxGiven = false;
    mDyGiven = false;
}

// The observed parameters are members and outlive this body, so they are detached here before they
// are destroyed themselves.
NLensDecentration::~NLensDecentration()
{
    InOut.RemoveObserver(this);
    UpDown.RemoveObserver(this);
    XDir.RemoveObserver(this);
    YDir.RemoveObserver(this);
}

void NLensDecentration::UpdateObserver(NObservable*, void*)
{
    // While Enter is writing, amount and direction may not belong together yet; Enter makes the
    // call itself once both are set.
    if (mWritingEntry || mBlankToBlockX == nullptr || mBlankToBlockY == nullptr)
        return;
    const double h = InOut.GetValue();
    const double v = UpDown.GetValue();
    const bool in = SelectedIs(XDir, DIR_IN);
    const bool up = SelectedIs(YDir, DIR_UP);
    // Positive for In on a right lens and for Out on a left one. An entry of 2.5 In gives +2.5 on
    // the right and -2.5 on the left.
    const double x = (mIsRight == in) ? h : -h;
    const double y = up ? v : -v;
    // The comparison only saves output; the offsets are stored below even when they are unchanged.
    if (x != mBlankToBlockX->GetValue() || y != mBlankToBlockY->GetValue())
        std::cout << (mIsRight ? "Set Right Eye DxDy to " : "Set Left Eye DxDy to ") << x << " , " << y << std::endl;
    // The offsets are this lens's own: a link with the other lens's offsets would
    // hand them this side's (the entries' link couples the operator's editing, and
    // each side derives its offsets from its own entry).
    mBlankToBlockX->SetValue(x, false, nullptr, true, false);
    mBlankToBlockY->SetValue(y, false, nullptr, true, false);
}

void NLensDecentration::LogLabelState() const
{
    // Needs the labels of both axes, whereas FromLabels looks at one axis, so a set logged as
    // invalid can still supply an offset.
    const bool sv = AllValid(mBCOCIN, mBCOCUP, mFBOCIN, mFBOCUP);
    const bool pr = AllValid(mBCSGIN, mBCSGUP, mFBSGIN, mFBSGUP);
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "SV Labels are %s and PR Labels are %s",
              sv ? "Valid" : "Invalid", pr ? "Valid" : "Invalid");
}

std::optional<double> NLensDecentration::FromLabels(const NDoubleParam* first, const NDoubleParam* second,
                                                    const NDoubleParam* otherFirst, const NDoubleParam* otherSecond)
{
    if (!first->IsValid())
    {
        first = otherFirst;
        second = otherSecond;
    }
    // The swap above tested only a first value, so whichever pair is now held must be checked in
    // full.
    if (!first->IsValid() || !second->IsValid())
        return std::nullopt;
    return first->GetValue() - second->GetValue();
}

void NLensDecentration::Enter(bool horizontal, double amount, bool first)
{
    // The entry is this lens's own: a linked entry of the other lens keeps its value.
    mWritingEntry = true;
    (horizontal ? InOut : UpDown).SetValue(amount, false, nullptr, true, false);
    const int id = horizontal ? (first ? DIR_IN : DIR_OUT) : (first ? DIR_UP : DIR_DOWN);
    (horizontal ? XDir : YDir).GoToID(id, NListParam::CHANGE_SELECTED, false);
    // Has to be lowered before the call, or UpdateObserver would return at its guard. Changing 2
    // In to 3 Out thus yields one result from the finished entry, not one for 3 In on the way.
    mWritingEntry = false;
    UpdateObserver(nullptr, nullptr);
}

void NLensDecentration::FollowField(bool horizontal, double value)
{
    if (horizontal ? mDxFromLabels : mDyFromLabels)
        return;
    std::cout << (horizontal ? "Set InOut to " : "Set UpDown to ") << value << std::endl;
    // The entry is unsigned, so the sign moves into the direction: -1.5 horizontally becomes 1.5
    // Out, and 0 counts as In or Up.
    Enter(horizontal, std::fabs(value), value >= 0.0);
}

void NLensDecentration::TakeLabels(bool horizontal, std::optional<double> offset, double towardFirst)
{
    // The mark is set before the entry is written, so a FollowField call for this axis during the
    // writing already does nothing. Without an offset the mark is lowered and fields may drive the
    // axis again.
    NDoubleParam* target = horizontal ? mBlankToBlockX : mBlankToBlockY;
    (horizontal ? mDxFromLabels : mDyFromLabels) = offset.has_value();
    if (!offset)
    {
        target->Clear();
        return;
    }
    // The product is positive when the offset points toward In or Up. On a left lens an offset of
    // -2 with towardFirst -1 gives 2, so the entry becomes 2 In. Enter stores its own derived
    // offset, which is why the labels' exact value has to be written after it.
    Enter(horizontal, std::fabs(*offset), *offset * towardFirst >= 0.0);
    // An offset beyond the entry's range stays the labels' all the same.
    target->SetValue(*offset, false, nullptr, true, false);
}

void NLensDecentration::SetBlankToBlockX(double, bool singleVision)
{
    LogLabelState();
    if (mDxGiven)
        return;
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL,
              singleVision ? "Dx Priorty given to SV lables" : "Dx Priorty given to PR lables");
    // The label kind only sets the order of preference; the other pair steps in when the preferred
    // BC value is not valid. On a left lens BCOCIN 3 and FBOCIN 1 give 2, negated below to -2.
    std::optional<double> x =
        singleVision ? FromLabels(mBCOCIN, mFBOCIN, mBCSGIN, mFBSGIN) : FromLabels(mBCSGIN, mFBSGIN, mBCOCIN, mFBOCIN);
    // BC - FB on the right lens, FB - BC on the left one; In is +X on the right lens.
    if (x && !mIsRight)
        x = -*x;
    TakeLabels(true, x, mIsRight ? 1.0 : -1.0);
}

void NLensDecentration::SetBlankToBlockY(double, bool singleVision)
{
    LogLabelState();
    if (mDyGiven)
        return;
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL,
              singleVision ? "Dy Priorty given to SV lables" : "Dy Priorty given to PR lables");
    // Up is positive on both sides, so the difference needs no change of sign and towardFirst is
    // fixed at 1.
    TakeLabels(false,
               singleVision ? FromLabels(mBCOCUP, mFBOCUP, mBCSGUP, mFBSGUP)
                            : FromLabels(mBCSGUP, mFBSGUP, mBCOCUP, mFBOCUP),
               1.0);
}
