/*
 * Keeps the polar and Cartesian values of one trace point in step, checks them, and tells whether
 * a used point can stand in for a new one. The point listens to its own five parameters: a change
 * from outside reaches UpdateObserver, which recomputes the other pair and then tells the point's
 * observers once. While mUpdating is set, the point's own writes come back to UpdateObserver too,
 * but are only noted in mNotified, which the writing method reads to decide what to recompute. A
 * point that Recycle accepts gets its new values through RenewAt.
 */
#include "NShapePoint.h"

#include <algorithm>
#include <cmath>

#include "NJobAngles.h"
#include "NWClassID.h"
#include "NWException.h"

namespace NJob
{
namespace
{
const unsigned int POINT_CHECK_MASK = 21;
// The point's checks, in the order of Params().
const char* const CHECK_IDS[] = {"ERR_R_INVALID", "ERR_A_INVALID", "ERR_X_INVALID", "ERR_Y_INVALID", "ERR_Z_INVALID"};

// Sets the flag for the life of the guard, also when an observer throws.
class Updating
{
public:
    explicit Updating(bool& flag) : mFlag(flag) { mFlag = true; }
    // Clears the flag rather than restoring an earlier state, so a guard inside another would end
    // the outer one's effect. FollowCartesian and WriteCartesian take none and rely on their
    // caller's.
    ~Updating() { mFlag = false; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

private:
    bool& mFlag;
};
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
      mNotified(nullptr)
{
    if (mParentGroup != nullptr)
        mParentGroup->mGroups.push_back(&mGroup);
    Initialize();
}

NShapePoint::NShapePoint(const NShapePoint& other)
    : NObservable(), NObserver(), NWLanguage(NUtils::NWClassID("NJob", "NShapePoint")), mParentGroup(nullptr),
      mGroup(other.mGroup.GetName()), mUpdating(false), mNotified(nullptr)
{
    // Limits, names and registrations have to be in place before values are assigned. The parent
    // stays null, so the copy appears in no group list.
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
    // The parameters are members and are destroyed after this body, so the point unregisters while
    // both sides still exist.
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

    const std::array<NDoubleParam*, 5> params = Params();
    mGroup.mParams.reserve(params.size());
    for (std::size_t i = 0; i < params.size(); ++i)
    {
        // Params(), NEW_POINT_VALUES and CHECK_IDS are matched by index alone; a change of order
        // in one has to be made in all three.
        const NewPointValue& fresh = NEW_POINT_VALUES[i];
        params[i]->Init(fresh.value, fresh.min, fresh.max, std::string(fresh.name));
        mGroup.AddParam(params[i]);
        // The point starts listening after Init, so a parameter's starting value cannot set off a
        // recomputation.
        params[i]->AddObserver(this);
    }

    // RunValidCheck repeats these entries without reading the list, so mask, order and texts must
    // stay the same in both.
    mValidCheck.mEntries.reserve(params.size());
    for (std::size_t i = 0; i < params.size(); ++i)
        mValidCheck.AddCheck(params[i], POINT_CHECK_MASK, CHECK_IDS[i]);
}

bool NShapePoint::Recycle(const NObserver* keeper) const
{
    const bool unheard = keeper != nullptr ? IsObservedOnlyBy(keeper) : CountObservers() == 0;
    if (!unheard || !HoldsNewSettings())
        return false;
    const std::array<const NDoubleParam*, 5> params = Params();
    if (mGroup.mParams.size() != params.size())
        return false;
    for (std::size_t i = 0; i < params.size(); ++i)
    {
        // Anything set from outside that a new value would not reset (another
        // listener, a partner, a name read from a file) keeps the point from
        // serving again.
        const NDoubleParam* param = params[i];
        if (mGroup.mParams[i] != param || !param->IsObservedOnlyBy(this) || param->GetPartner() != nullptr ||
            std::string_view(param->GetName()) != NEW_POINT_VALUES[i].name)
            return false;
    }
    // The values themselves are not compared, because RenewAt overwrites them.
    return true;
}

bool NShapePoint::HoldsNewSettings() const
{
    if (!HoldsNewFlags())
        return false;
    const std::array<const NDoubleParam*, 5> params = Params();
    for (std::size_t i = 0; i < params.size(); ++i)
    {
        const NDoubleParam* param = params[i];
        const NewPointValue& fresh = NEW_POINT_VALUES[i];
        // The comparison is exact: a limit or default that differs at all turns the point down.
        if (param->GetMinValue() != fresh.min || param->GetMaxValue() != fresh.max ||
            param->GetDefaultValue() != fresh.value)
            return false;
    }
    return true;
}

bool NShapePoint::HoldsNewFlags() const
{
    const auto fresh = [](const NDoubleParam& param, int type) {
        return !param.IsRequired() && param.IsEmptyMeansInvalid() && param.GetType() == type;
    };
    return mGroup.mGroups.empty() && fresh(R, NParam::PARAM_DOUBLE) && fresh(A, NParam::PARAM_ANGLE) &&
           fresh(X, NParam::PARAM_DOUBLE) && fresh(Y, NParam::PARAM_DOUBLE) && fresh(Z, NParam::PARAM_DOUBLE);
}

void NShapePoint::RenewAt(double x, double y, double z)
{
    // Starts from blank values and not from this point's, so nothing of its former use is carried
    // over.
    NShapePointValues values;
    values.SetCartesian(x, y, z);
    values.RenewInto(*this);
    SetChanged(nullptr);
    NotifyObservers();
}

// For R = 20 and A = pi/6 this gives X = 17.32 and Y = 10. Notifying here would report the point's
// own result as a new change of X or Y.
void NShapePoint::WriteCartesian()
{
    const double r = R.GetValue();
    mTrig.Take(A.GetValue());
    X.SetValue(r * mTrig.cos, false, nullptr, false);
    Y.SetValue(r * mTrig.sin, false, nullptr, false);
}

void NShapePoint::FollowCartesian()
{
    // Both are read before anything is written, since WriteCartesian overwrites them. X = 3, Y = 4
    // gives R = 5 and A = 0.927; a point below the X axis gets a negative angle, (0, -5) giving
    // -pi/2.
    const double x = X.GetValue();
    const double y = Y.GetValue();
    R.SetValue(std::hypot(x, y), false, nullptr, false);
    // R was stored silently, so after this reset a match with A below means that this very write
    // notified. Otherwise X and Y stay as they were set.
    mNotified = nullptr;
    A.SetRadians(std::atan2(y, x));
    if (mNotified == &A)
        WriteCartesian();
}

void NShapePoint::UpdateObserver(NObservable* subject, void*)
{
    if (mUpdating)
    {
        // One of the point's own writes: the writer decides what follows.
        mNotified = subject;
        return;
    }
    {
        const Updating updating(mUpdating);
        if (subject == &X || subject == &Y)
            FollowCartesian();
        else if (subject == &R || subject == &A)
            WriteCartesian();
    }
    // The guard has ended here, so a change an observer makes in answer is handled as a new one
    // and not swallowed. A change of Z arrives with nothing recomputed and is still passed on.
    SetChanged();
    NotifyObservers();
}

void NShapePoint::SetCartesian(double x, double y, double z)
{
    if (HeardOnlyByItself())
    {
        // Every notification on the way would only come back here: the values
        // are worked out with the same arithmetic and stored once each.
        NShapePointValues values(*this);
        values.SetCartesian(x, y, z);
        values.StoreInto(*this);
    }
    else
    {
        const Updating updating(mUpdating);
        // Cleared before the write, so that only a notification of this write leads to a
        // recomputation.
        mNotified = nullptr;
        X.SetValue(x);
        // R and A follow after X while Y is still the old one, as with separate writes: going from
        // (3, 4) to (6, 8), R is 7.21 here and 10 after Y.
        if (mNotified == &X)
            FollowCartesian();
        mNotified = nullptr;
        Y.SetValue(y);
        if (mNotified == &Y)
            FollowCartesian();
        Z.SetValue(z);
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
        // Other listeners of A may hear this, but the point only records it because the guard is
        // set, and X and Y are not worked out from it.
        A.SetRadians(other.A.GetValue());
        X.SetValue(other.X.GetValue(), false, nullptr, false);
        Y.SetValue(other.Y.GetValue(), false, nullptr, false);
        Z.SetValue(other.Z.GetValue(), false, nullptr, false);
    }
    SetChanged();
    NotifyObservers();
    return *this;
}

const NJobValidCheck& NShapePoint::GetValidCheck() const
{
    return mValidCheck;
}

void NShapePoint::RunValidCheck(unsigned int mask) const
{
    // One shared bit is enough: 21 is 16 + 4 + 1, so a mask of 4 runs the checks, while 2 or 8
    // returns at once.
    if ((POINT_CHECK_MASK & mask) == 0)
        return;
    const std::array<const NDoubleParam*, 5> params = Params();
    for (std::size_t i = 0; i < params.size(); ++i)
    {
        // The first invalid value in the order R, A, X, Y, Z decides the error: with A and Z both
        // invalid, ERR_A_INVALID is thrown.
        if (!params[i]->IsValid())
            throw NUtils::NWException(this, CHECK_IDS[i]);
    }
}

} // namespace NJob
