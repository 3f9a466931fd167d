#pragma once

#include <array>
#include <string>
#include <string_view>

#include "NAngleParam.h"
#include "NDoubleParam.h"
#include "NJobValidCheck.h"
#include "NObservable.h"
#include "NObserver.h"
#include "NSetupGroup.h"
#include "NShapePointValues.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of a trace point.
class NShapePoint_Language : public NUtils::NWLanguageDefinition
{
public:
    NShapePoint_Language();
    void DefineText() override;
};

// One point of a trace: radius and polar angle kept in step with X and Y, plus a
// height Z. Lengths in mm, the angle in radians counterclockwise from +X.
//
// The point observes its own parameters: a change of X or Y recomputes R and A, a
// change of R or A recomputes X and Y; every change is then passed on to the
// point's own observers (its trace), once per change.
class NShapePoint : public NObservable, public NObserver, public NUtils::NWLanguage
{
public:
    // The point's group is named by name and appended to parent's child groups
    // when parent is not null.
    NShapePoint(const char* name, NSetupGroup* parent);
    // A free point (no parent) whose group is named like other's, with other's values.
    NShapePoint(const NShapePoint& other);
    // Takes its group out of the parent and stops observing its values.
    ~NShapePoint() override;

    void UpdateObserver(NObservable* subject, void* data) override;

    // R with its validity as stored, A with notification, then X, Y and Z
    // without notification. Group and parent stay. The point's observers hear of
    // the copy once.
    NShapePoint& operator=(const NShapePoint& other);

    NSetupGroup* GetGroup() { return &mGroup; }
    const NSetupGroup* GetGroup() const { return &mGroup; }
    const NJobValidCheck& GetValidCheck() const;
    // The same as GetValidCheck().Run(mask). A point's list is its own five
    // entries, fixed when it is built; this reads them off its parameters, so
    // that a trace checking thousands of points reads nothing apart from them.
    void RunValidCheck(unsigned int mask) const;

    // Asks the processor for the memory a resize reads and writes of the point:
    // its own first line, its group's name and cached angle, and the two lines
    // of each parameter.
    void Prefetch() const
    {
        __builtin_prefetch(this);
        mGroup.PrefetchName();
        __builtin_prefetch(&mTrig);
        for (const NDoubleParam* param : {&R, static_cast<const NDoubleParam*>(&A), &X, &Y, &Z})
            param->Prefetch();
    }

    // Asks for the memory a take without judgement writes of the point: the
    // list of who hears it and its group's name.
    void PrefetchTake() const
    {
        const char* heard = reinterpret_cast<const char*>(static_cast<const NObservable*>(this));
        __builtin_prefetch(heard, 1);
        __builtin_prefetch(heard + sizeof(NObservable) - 1, 1);
        mGroup.PrefetchName();
    }

    // Asks for the memory RunValidCheck reads: each parameter's validity.
    void PrefetchChecks() const
    {
        for (const NDoubleParam* param : {&R, static_cast<const NDoubleParam*>(&A), &X, &Y, &Z})
            param->PrefetchValidity();
    }

    // The same as setting X, then Y, then Z with notification, except that the
    // point's observers hear of it once.
    void SetCartesian(double x, double y, double z);

    // Nothing but the point hears its parameters' notifications, and no partner
    // takes their values: their writes can be worked out on the side. Inline: a
    // resize asks it of every point.
    bool HeardOnlyByItself() const
    {
        const auto alone = [this](const NDoubleParam& param) {
            return param.IsObservedOnlyBy(this) && param.GetPartner() == nullptr &&
                   param.GetNotificationFilter() == OBSERVER_TYPE_ALL;
        };
        return alone(R) && alone(A) && alone(X) && alone(Y) && alone(Z);
    }

private:
    friend class NShape;
    friend class NShapePointPool;
    friend class NShapePointValues;

    // R, A, X, Y and Z in that order (see NEW_POINT_VALUES).
    std::array<NDoubleParam*, 5> Params() { return {&R, &A, &X, &Y, &Z}; }
    std::array<const NDoubleParam*, 5> Params() const { return {&R, &A, &X, &Y, &Z}; }

    // Parameters, their registration and checks as a new point has them.
    void Initialize();
    // R and A from X and Y; X and Y back from them when A moved.
    void FollowCartesian();
    // X and Y from R and A, both without notification.
    void WriteCartesian();
    // True when nothing but this point and its trace ever listened to it and
    // nothing set from outside would outlast new values: such a point can serve
    // again once renewed. The point is heard by nobody, or with a keeper (a
    // trace keeping it as its own spare point) by the keeper alone, which goes
    // on hearing it. Only for a spare point: one that left its trace, or one
    // a trace took back and named, placed and hears, not yet renewed.
    bool Recycle(const NObserver* keeper) const;
    // The part of Recycle that a caller of the point's parameters may change:
    // each has the kind, limits, default and flags of a new point's, and the
    // point's group holds no group. Who hears the point, and the names and the
    // list of its parameters, which only the point's own code sets, are left
    // to the caller.
    bool HoldsNewSettings() const;
    // The same without the limits and defaults, for a caller that compares
    // them as it reads them (NShapePointValues::HasNewLimits).
    bool HoldsNewFlags() const;
    // Only for a point Recycle accepted: to the values a new point has after
    // SetCartesian(x, y, z), each parameter stored once; the point's observers
    // hear of it once.
    void RenewAt(double x, double y, double z);

    NSetupGroup* mParentGroup;
    NJobValidCheck mValidCheck;
    NSetupGroup mGroup;
    // Set while the point writes its own parameters: their notifications are
    // its own doing and only record which one last notified.
    bool mUpdating;
    const NObservable* mNotified;
    NAngleTrig mTrig;

public:
    NDoubleParam R; // mm, -1 (unset) in 0..100
    NAngleParam A;  // radians, -4 pi..4 pi
    NDoubleParam X; // mm, -100..100
    NDoubleParam Y; // mm, -100..100
    NDoubleParam Z; // mm, -50..50
};

} // namespace NJob
