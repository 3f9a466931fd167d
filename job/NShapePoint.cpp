#include "NShapePoint.h"

#include <algorithm>
#include <cmath>

#include "NJobAngles.h"
#include "NWClassID.h"

namespace NJob
{
namespace
{
const unsigned int POINT_CHECK_MASK = 21;

// Sets the flag for the life of the guard, also when an observer throws.
class Updating
{
public:
    explicit Updating(bool& flag) : mFlag(flag) { mFlag = true; }
    ~Updating() { mFlag = false; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

private:
    bool& mFlag;
};

// Equal and of the same sign, so that a cached sine of +0 never serves -0.
bool SameAngle(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}
} // namespace

NShapePoint_Language::NShapePoint_Language() : NWLanguageDefinition("NJob", "NShapePoint") {}

void NShapePoint_Language::DefineText()
{
    SetText("ERR_R_INVALID", "The shape point's (R)adius value is invalid.");
    SetText("ERR_A_INVALID", "The shape point's (A)ngle value is invalid.");
    SetText("ERR_X_INVALID", "The shape point's (X) value is invalid.");
    SetText("ERR_Y_INVALID", "The shape point's (Y) value is invalid.");
    SetText("ERR_Z_INVALID", "The shape point's (Z) value is invalid.");
}

NShapePoint::NShapePoint(const char* name, NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NShapePoint")), mParentGroup(parent), mGroup(name), mUpdating(false),
      mAngleMoved(false), mTrigAngle(0.0), mCos(1.0), mSin(0.0)
{
    if (mParentGroup != nullptr)
        mParentGroup->mGroups.push_back(&mGroup);
    Initialize();
}

NShapePoint::NShapePoint(const NShapePoint& other)
    : NObservable(), NObserver(), NWLanguage(NUtils::NWClassID("NJob", "NShapePoint")), mParentGroup(nullptr),
      mGroup(other.mGroup.GetName()), mUpdating(false), mAngleMoved(false), mTrigAngle(0.0), mCos(1.0), mSin(0.0)
{
    Initialize();
    *this = other;
}

NShapePoint::~NShapePoint()
{
    // By address: another child may carry the same name.
    if (mParentGroup != nullptr)
    {
        std::vector<NSetupGroup*>& siblings = mParentGroup->mGroups;
        const auto found = std::find(siblings.begin(), siblings.end(), &mGroup);
        if (found != siblings.end())
            siblings.erase(found);
    }
    R.RemoveObserver(this);
    A.RemoveObserver(this);
    X.RemoveObserver(this);
    Y.RemoveObserver(this);
    Z.RemoveObserver(this);
}

void NShapePoint::Initialize()
{
    NUtils::LoadTextOnce<NShapePoint_Language>();
    mValidCheck.SetOwner(this);

    R.Init(-1.0, 0.0, 100.0, "R");
    A.InitAngle(NAngle(0.0), NAngle(-FOUR_PI), NAngle(FOUR_PI), "A");
    X.Init(0.0, -100.0, 100.0, "X");
    Y.Init(0.0, -100.0, 100.0, "Y");
    Z.Init(0.0, -50.0, 50.0, "Z");

    NParam* params[] = {&R, &A, &X, &Y, &Z};
    mGroup.mParams.clear();
    mGroup.mParams.reserve(5);
    for (NParam* param : params)
    {
        mGroup.AddParam(param);
        param->AddObserver(this);
    }

    mValidCheck.mEntries.clear();
    mValidCheck.mEntries.reserve(5);
    mValidCheck.AddCheck(&R, POINT_CHECK_MASK, "ERR_R_INVALID");
    mValidCheck.AddCheck(&A, POINT_CHECK_MASK, "ERR_A_INVALID");
    mValidCheck.AddCheck(&X, POINT_CHECK_MASK, "ERR_X_INVALID");
    mValidCheck.AddCheck(&Y, POINT_CHECK_MASK, "ERR_Y_INVALID");
    mValidCheck.AddCheck(&Z, POINT_CHECK_MASK, "ERR_Z_INVALID");
}

bool NShapePoint::Recycle()
{
    if (CountObservers() != 0 || !mGroup.mGroups.empty() || mParentGroup != nullptr)
        return false;
    NDoubleParam* params[] = {&R, &A, &X, &Y, &Z};
    bool plain = true;
    for (NDoubleParam* param : params)
    {
        param->RemoveObserver(this);
        // Another listener, a partner or a kind changed by reading a binary form
        // would survive the reset below.
        plain = plain && param->CountObservers() == 0 && param->GetPartner() == nullptr &&
                param->GetType() == (param == &A ? NParam::PARAM_ANGLE : NParam::PARAM_DOUBLE);
    }
    if (!plain)
        return false;

    // Values, limits, defaults and flags as a new point has them; nobody hears of it.
    for (NDoubleParam* param : params)
    {
        param->SetRequired(false);
        param->SetEmptyMeansInvalid(true);
        param->SetChanged(nullptr);
        param->NotifyObservers();
    }
    SetChanged(nullptr);
    NotifyObservers();
    Initialize();
    mUpdating = false;
    mAngleMoved = false;
    return true;
}

void NShapePoint::WriteCartesian()
{
    const double r = R.GetValue();
    const double a = A.GetValue();
    if (!SameAngle(a, mTrigAngle))
    {
        mCos = std::cos(a);
        mSin = std::sin(a);
        mTrigAngle = a;
    }
    X.SetValue(r * mCos, false, nullptr, false);
    Y.SetValue(r * mSin, false, nullptr, false);
}

void NShapePoint::UpdateObserver(NObservable* subject, void*)
{
    if (mUpdating)
    {
        // The point's own write of A: X and Y follow once it returns.
        if (subject == &A)
            mAngleMoved = true;
        return;
    }
    {
        const Updating updating(mUpdating);
        if (subject == &X || subject == &Y)
        {
            const double x = X.GetValue();
            const double y = Y.GetValue();
            R.SetValue(std::hypot(x, y), false, nullptr, false);
            mAngleMoved = false;
            A.SetRadians(std::atan2(y, x));
            if (mAngleMoved)
                WriteCartesian();
        }
        else if (subject == &R || subject == &A)
        {
            WriteCartesian();
        }
    }
    SetChanged();
    NotifyObservers();
}

NShapePoint& NShapePoint::operator=(const NShapePoint& other)
{
    if (&other == this)
        return *this;
    {
        // X and Y are copied last, so nothing is recomputed on the way.
        const Updating updating(mUpdating);
        // The radius keeps the source's stored value and validity, so an unset
        // radius stays unset in the copy.
        R = other.R;
        A.SetRadians(other.A.GetValue());
        X.SetValue(other.X.GetValue(), false, nullptr, false);
        Y.SetValue(other.Y.GetValue(), false, nullptr, false);
        Z.SetValue(other.Z.GetValue(), false, nullptr, false);
    }
    SetChanged();
    NotifyObservers();
    return *this;
}

NSetupGroup* NShapePoint::GetGroup()
{
    return &mGroup;
}

const NSetupGroup* NShapePoint::GetGroup() const
{
    return &mGroup;
}

const NJobValidCheck& NShapePoint::GetValidCheck() const
{
    return mValidCheck;
}

} // namespace NJob
