#include "NLensDecentration.h"

#include <iostream>

#include "NListItem.h"
#include "NLog.h"

namespace
{

constexpr double MAX_DECENTRATION = 20.0;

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

    InOut.AddObserver(this);
    UpDown.AddObserver(this);
    XDir.AddObserver(this);
    YDir.AddObserver(this);

    InOut.SetValue(0.0);
    UpDown.SetValue(0.0);
    mDxGiven = false;
    mDyGiven = false;
}

NLensDecentration::~NLensDecentration()
{
    InOut.RemoveObserver(this);
    UpDown.RemoveObserver(this);
    XDir.RemoveObserver(this);
    YDir.RemoveObserver(this);
}

void NLensDecentration::UpdateObserver(NObservable*, void*)
{
    if (mBlankToBlockX == nullptr || mBlankToBlockY == nullptr)
        return;
    const double h = InOut.GetValue();
    const double v = UpDown.GetValue();
    const bool in = SelectedIs(XDir, DIR_IN);
    const bool up = SelectedIs(YDir, DIR_UP);
    const double x = (mIsRight == in) ? h : -h;
    const double y = up ? v : -v;
    if (x != mBlankToBlockX->GetValue() || y != mBlankToBlockY->GetValue())
        std::cout << (mIsRight ? "Set Right Eye DxDy to " : "Set Left Eye DxDy to ") << x << " , " << y << std::endl;
    mBlankToBlockX->SetValue(x);
    mBlankToBlockY->SetValue(y);
}

void NLensDecentration::LogLabelState() const
{
    const bool sv = AllValid(mBCOCIN, mBCOCUP, mFBOCIN, mFBOCUP);
    const bool pr = AllValid(mBCSGIN, mBCSGUP, mFBSGIN, mFBSGUP);
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "SV Labels are %s and PR Labels are %s",
              sv ? "Valid" : "Invalid", pr ? "Valid" : "Invalid");
}

void NLensDecentration::SetFromLabels(NDoubleParam* target, NDoubleParam* first, NDoubleParam* second,
                                      NDoubleParam* otherFirst, NDoubleParam* otherSecond, bool negate)
{
    if (!first->IsValid())
    {
        first = otherFirst;
        second = otherSecond;
    }
    if (!first->IsValid() || !second->IsValid())
    {
        target->Clear();
        return;
    }
    const double difference = first->GetValue() - second->GetValue();
    target->SetValue(negate ? -difference : difference);
}

void NLensDecentration::SetBlankToBlockX(double, bool singleVision)
{
    LogLabelState();
    if (mDxGiven)
        return;
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL,
              singleVision ? "Dx Priorty given to SV lables" : "Dx Priorty given to PR lables");
    // BC - FB on the right lens, FB - BC on the left one.
    if (singleVision)
        SetFromLabels(mBlankToBlockX, mBCOCIN, mFBOCIN, mBCSGIN, mFBSGIN, !mIsRight);
    else
        SetFromLabels(mBlankToBlockX, mBCSGIN, mFBSGIN, mBCOCIN, mFBOCIN, !mIsRight);
}

void NLensDecentration::SetBlankToBlockY(double, bool singleVision)
{
    LogLabelState();
    if (mDyGiven)
        return;
    NLog::Log(&mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL,
              singleVision ? "Dy Priorty given to SV lables" : "Dy Priorty given to PR lables");
    if (singleVision)
        SetFromLabels(mBlankToBlockY, mBCOCUP, mFBOCUP, mBCSGUP, mFBSGUP, false);
    else
        SetFromLabels(mBlankToBlockY, mBCSGUP, mFBSGUP, mBCOCUP, mFBOCUP, false);
}
