/*
 * Keeps nine shelf heights consistent and passes changes on to the bevel's own observers. A height
 * changed from outside arrives in UpdateObserver, which stores the dependent heights quietly and
 * then announces them with OWN_UPDATE, so that the echo is dropped when it comes back. The
 * constructor does not observe the heights; Clear or AddObservers does, and until one of them has
 * run no height reacts to another. Building the trace is left to NStepBevelTrace.
 */
#include "NStepBevel.h"

#include <cstdint>

#include "NStepBevelTrace.h"

namespace NJob
{

namespace
{

// A negative height moves the step outward from the edge, a positive one inward.
constexpr double MIN_HEIGHT = -10.0;
constexpr double MAX_HEIGHT = 6.5;
constexpr int SIDE_FRONT = 'F';
constexpr int SIDE_REAR = 'R';

} // namespace

// Only a pointer value to compare with; nothing here dereferences it.
void* const NStepBevel::OWN_UPDATE = reinterpret_cast<void*>(static_cast<intptr_t>(45));

NStepBevel::NStepBevel(const char* name, NSetupGroup* parent)
    : NBevel(name, parent), NObservable(), mShelfShape(nullptr), mEdgeShape(nullptr)
{
    mShelfChecks.SetOwner(this);
    HeightTop.Init(0.0, MIN_HEIGHT, MAX_HEIGHT, "HeightTop");
    HeightBottom.Init(0.0, MIN_HEIGHT, MAX_HEIGHT, "HeightBottom");
    HeightLeft.Init(0.0, MIN_HEIGHT, MAX_HEIGHT, "HeightLeft");
    HeightRight.Init(0.0, MIN_HEIGHT, MAX_HEIGHT, "HeightRight");
    HeightTopLeft.Init(0.0, MIN_HEIGHT, MAX_HEIGHT, "HeightTopLeft");
    HeightBotLeft.Init(0.0, MIN_HEIGHT, MAX_HEIGHT, "HeightBotLeft");
    HeightTopRight.Init(0.0, MIN_HEIGHT, MAX_HEIGHT, "HeightTopRight");
    HeightBotRight.Init(0.0, MIN_HEIGHT, MAX_HEIGHT, "HeightBotRight");
    HeightAll.Init(0.0, MIN_HEIGHT, MAX_HEIGHT, "HeightAll");
    LensSideReference.Init(SIDE_REAR, SIDE_FRONT, SIDE_REAR, "LensSideReference");
}

NStepBevel::~NStepBevel()
{
    for (NUIDoubleParam* height : AllHeights())
        height->RemoveObserver(this);
}

std::array<NUIDoubleParam*, 9> NStepBevel::AllHeights()
{
    return {&HeightTop,     &HeightBottom,   &HeightLeft,     &HeightRight, &HeightTopLeft,
            &HeightBotLeft, &HeightTopRight, &HeightBotRight, &HeightAll};
}

void NStepBevel::Clear(bool withoutShelfChecks, bool clearValues)
{
    // Links go off first, so that the emptying below stays with this lens.
    DisableLinks();
    // Were the heights still observed, emptying HeightAll, the last one, would write 0 into the
    // eight already emptied.
    for (NUIDoubleParam* height : AllHeights())
        height->RemoveObserver(this);
    // Dropping the old entries keeps repeated calls from adding the same four checks twice.
    mShelfChecks.mEntries.clear();
    if (!withoutShelfChecks)
    {
        mShelfChecks.AddCheck(&HeightTop, SHELF_CHECK_MASK, "ERR_INVALID_SHELF_WIDTH");
        mShelfChecks.AddCheck(&HeightBottom, SHELF_CHECK_MASK, "ERR_INVALID_SHELF_WIDTH");
        mShelfChecks.AddCheck(&HeightLeft, SHELF_CHECK_MASK, "ERR_INVALID_SHELF_WIDTH");
        mShelfChecks.AddCheck(&HeightRight, SHELF_CHECK_MASK, "ERR_INVALID_SHELF_WIDTH");
    }
    if (clearValues)
    {
        NBevel::Clear();
        for (NUIDoubleParam* height : AllHeights())
            ClearAndSetEmpty(height);
    }
    AddObservers();
    // Links come back where a partner exists; no value is exchanged.
    NParam* linked[] = {&HeightTop,      &HeightBottom,   &HeightLeft, &HeightRight, &HeightTopLeft, &HeightBotLeft,
                        &HeightTopRight, &HeightBotRight, &HeightAll,  &Type,        &Modifier,      &Curve};
    for (NParam* param : linked)
        if (param->GetPartner() != nullptr)
            param->EnableLink(true);
}

bool NStepBevel::HasHeight() const
{
    const NUIDoubleParam* heights[] = {&HeightAll,  &HeightTop,   &HeightBottom,  &HeightTopLeft, &HeightTopRight,
                                       &HeightLeft, &HeightRight, &HeightBotLeft, &HeightBotRight};
    for (const NUIDoubleParam* height : heights)
        if (height->IsValid())
            return true;
    return false;
}

void NStepBevel::ClearAndSetEmpty(NUIDoubleParam* height)
{
    height->SetValue(0.0, false, nullptr, false, false);
    height->SetEmpty(true);
    // Its observers hear of it whether the value moved or not.
    height->SetChanged(nullptr);
    // Sent without OWN_UPDATE: if this bevel observes the height, its rules run. Emptying
    // HeightTop with HeightLeft at 2 then sets HeightTopLeft to 1.
    height->NotifyObservers();
}

void NStepBevel::DisableLinks()
{
    for (NUIDoubleParam* height : AllHeights())
        height->EnableLink(false);
    Type.EnableLink(false);
    Modifier.EnableLink(false);
    Curve.EnableLink(false);
}

void NStepBevel::AddObservers()
{
    for (NUIDoubleParam* height : AllHeights())
        height->AddObserver(this);
}

void NStepBevel::CreateStepBevelFromEdge(double x, double y)
{
    // Uses the stored heights whether valid or not. An edge that encloses no area or crosses
    // itself makes this throw, with the step trace left empty.
    NStepBevelTrace::Create(*this, x, y);
}

const NJobValidCheck& NStepBevel::GetShelfValidCheck() const
{
    return mShelfChecks;
}

void NStepBevel::SetQuietly(NUIDoubleParam& height, double value)
{
    height.SetValue(value, false, nullptr, false, false);
}

void NStepBevel::SetCorner(NUIDoubleParam& corner, const NUIDoubleParam& side1, const NUIDoubleParam& side2)
{
    // Validity of the sides is not looked at. Two sides within the range give a mean within it: 3
    // and 1 give 2.
    SetQuietly(corner, (side1.GetValue() + side2.GetValue()) / 2.0);
    corner.NotifyObservers(OWN_UPDATE);
}

void NStepBevel::UpdateObserver(NObservable* subject, void* data)
{
    // Without this return, the echoes of one HeightAll change would each run the rules and notify
    // the tray again.
    if (data == OWN_UPDATE)
        return;
    if (subject == &HeightAll)
    {
        const double value = HeightAll.GetValue();
        NUIDoubleParam* others[] = {&HeightTop,     &HeightBottom,   &HeightRight,   &HeightLeft,
                                    &HeightTopLeft, &HeightTopRight, &HeightBotLeft, &HeightBotRight};
        // All eight are stored before the first is announced, so an observer reading several
        // heights never meets a mix of old and new.
        for (NUIDoubleParam* height : others)
            SetQuietly(*height, value);
        for (NUIDoubleParam* height : others)
            height->NotifyObservers(OWN_UPDATE);
    }
    else if (subject == &HeightTop)
    {
        // HeightAll is not written back: after HeightAll 3, setting HeightTop to 5 makes both top
        // corners 4 while HeightAll still reads 3.
        SetCorner(HeightTopLeft, HeightTop, HeightLeft);
        SetCorner(HeightTopRight, HeightTop, HeightRight);
    }
    else if (subject == &HeightBottom)
    {
        SetCorner(HeightBotLeft, HeightBottom, HeightLeft);
        SetCorner(HeightBotRight, HeightBottom, HeightRight);
    }
    else if (subject == &HeightLeft)
    {
        SetCorner(HeightTopLeft, HeightTop, HeightLeft);
        SetCorner(HeightBotLeft, HeightBottom, HeightLeft);
    }
    else if (subject == &HeightRight)
    {
        SetCorner(HeightTopRight, HeightTop, HeightRight);
        SetCorner(HeightBotRight, HeightBottom, HeightRight);
    }
    else if (subject == &Type)
    {
        NBevel::UpdateObserver(subject, data);
    }
    // Comes last, so that observers find the dependent heights already updated. A corner changed
    // directly gets here too, without altering any other height.
    SetChanged(nullptr);
    NotifyObservers();
}

} // namespace NJob
