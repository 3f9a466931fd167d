#include "NShapePoint.h"

#include <cmath>

#include "NJobAngles.h"
#include "NWClassID.h"

namespace NJob
{
namespace
{
const unsigned int POINT_CHECK_MASK = 21;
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
    : NWLanguage(NUtils::NWClassID("NJob", "NShapePoint")), mParentGroup(parent), mGroup(name)
{
    if (mParentGroup != nullptr)
        mParentGroup->mGroups.push_back(&mGroup);
    Initialize();
}

NShapePoint::NShapePoint(const NShapePoint& other)
    : NObservable(), NObserver(), NWLanguage(NUtils::NWClassID("NJob", "NShapePoint")), mParentGroup(nullptr),
      mGroup(other.mGroup.GetName())
{
    Initialize();
    *this = other;
}

NShapePoint::~NShapePoint()
{
    if (mParentGroup != nullptr && !mGroup.GetName().empty())
        mParentGroup->RemoveGroup(mGroup.GetName());
    R.RemoveObserver(this);
    A.RemoveObserver(this);
    X.RemoveObserver(this);
    Y.RemoveObserver(this);
    Z.RemoveObserver(this);
}

void NShapePoint::Initialize()
{
    NShapePoint_Language texts;
    texts.LoadText();
    mValidCheck.SetOwner(this);

    R.Init(-1.0, 0.0, 100.0, "R");
    A.InitAngle(NAngle(0.0), NAngle(-FOUR_PI), NAngle(FOUR_PI), "A");
    X.Init(0.0, -100.0, 100.0, "X");
    Y.Init(0.0, -100.0, 100.0, "Y");
    Z.Init(0.0, -50.0, 50.0, "Z");

    NParam* params[] = {&R, &A, &X, &Y, &Z};
    for (NParam* param : params)
    {
        mGroup.AddParam(param);
        param->AddObserver(this);
    }

    mValidCheck.AddCheck(&R, POINT_CHECK_MASK, "ERR_R_INVALID");
    mValidCheck.AddCheck(&A, POINT_CHECK_MASK, "ERR_A_INVALID");
    mValidCheck.AddCheck(&X, POINT_CHECK_MASK, "ERR_X_INVALID");
    mValidCheck.AddCheck(&Y, POINT_CHECK_MASK, "ERR_Y_INVALID");
    mValidCheck.AddCheck(&Z, POINT_CHECK_MASK, "ERR_Z_INVALID");
}

void NShapePoint::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &X || subject == &Y)
    {
        const double x = X.GetValue();
        const double y = Y.GetValue();
        R.SetValue(std::hypot(x, y), false, nullptr, false);
        // Re-enters below with A as subject, which writes X and Y back from R and A.
        A.SetRadians(std::atan2(y, x));
    }
    else if (subject == &R || subject == &A)
    {
        const double r = R.GetValue();
        const double a = A.GetValue();
        X.SetValue(r * std::cos(a), false, nullptr, false);
        Y.SetValue(r * std::sin(a), false, nullptr, false);
    }
    SetChanged();
    NotifyObservers();
}

NShapePoint& NShapePoint::operator=(const NShapePoint& other)
{
    if (&other == this)
        return *this;
    // The radius keeps the source's stored value and validity, so an unset radius
    // stays unset in the copy.
    R = other.R;
    A.SetRadians(other.A.GetValue());
    X.SetValue(other.X.GetValue(), false, nullptr, false);
    Y.SetValue(other.Y.GetValue(), false, nullptr, false);
    Z.SetValue(other.Z.GetValue(), false, nullptr, false);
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
