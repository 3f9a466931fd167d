#include "NShape.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "NJobAngles.h"
#include "NJobList.h"
#include "NShapePointPool.h"
#include "NWClassID.h"
#include "NWException.h"

namespace NJob
{
namespace
{
const double TWO_PI = NAngle::TWO_PI;
// Targets of the circumference fit up to this are changes in mm, above it absolute.
const double ABSOLUTE_CIRCUMFERENCE = 65.0;
// The circumference of a 90 mm circle: larger targets are left alone.
const double LARGEST_CIRCUMFERENCE = 282.7433388230814;
const double FIT_TOLERANCE = 0.005;
const double INTERSECT_TOLERANCE = 1e-7;

// "Point<index>", written into name; returns its length.
std::size_t FormatPointName(std::size_t index, char (&name)[32])
{
    std::memcpy(name, "Point", 5);
    return static_cast<std::size_t>(std::to_chars(name + 5, name + sizeof(name), index).ptr - name);
}

std::string PointName(std::size_t index)
{
    char name[32];
    return std::string(name, FormatPointName(index, name));
}

// The point names in list order, "Point0", "Point1", ..., each made from the one
// before by counting up its digits: a check of a whole trace's names formats no
// number.
class PointNames
{
public:
    std::string_view Current() const { return std::string_view(mName, mSize); }
    void Next()
    {
        std::size_t digit = mSize;
        while (digit > PREFIX && mName[digit - 1] == '9')
            mName[--digit] = '0';
        if (digit > PREFIX)
        {
            ++mName[digit - 1];
            return;
        }
        // All nines: one more digit, a 1 before the zeros.
        mName[PREFIX] = '1';
        mName[mSize++] = '0';
    }

private:
    static constexpr std::size_t PREFIX = 5;
    char mName[32] = {'P', 'o', 'i', 'n', 't', '0'};
    std::size_t mSize = PREFIX + 1;
};

// Point p lies on segment 1-2 (tested with squared lengths).
bool OnSegment(double x1, double y1, double x2, double y2, double x, double y)
{
    const double sx = x2 - x1;
    const double sy = y2 - y1;
    const double px = x - x1;
    const double py = y - y1;
    const double segment2 = sx * sx + sy * sy;
    const double point2 = px * px + py * py;
    const double dot = sx * px + sy * py;
    return point2 - segment2 <= INTERSECT_TOLERANCE && dot >= 0.0 &&
           std::fabs(dot * dot - segment2 * point2) <= INTERSECT_TOLERANCE;
}

// A trace's derived values, taken point by point in list order. The extremes
// start at 0, so the box always contains the origin; each point's step is from
// the point before it, the first point's from the last.
class Derivation
{
public:
    Derivation(double lastX, double lastY, double lastZ) : mPreviousX(lastX), mPreviousY(lastY), mPreviousZ(lastZ) {}

    // angle() is read only when r is the largest radius so far.
    template <class Angle>
    void Add(double x, double y, double z, double r, Angle angle)
    {
        mMaxX = std::max(mMaxX, x);
        mMinX = std::min(mMinX, x);
        mMaxY = std::max(mMaxY, y);
        mMinY = std::min(mMinY, y);
        // Coordinates stay within 100 mm, far from where hypot's care for
        // overflow would matter, and the plain root costs a fraction.
        const double dx = x - mPreviousX;
        const double dy = y - mPreviousY;
        const double step = std::sqrt(dx * dx + dy * dy);
        mCircumference += step;
        // A flat step is exactly its plan length: hypot(s, 0) is |s|, and s >= 0.
        const double rise = z - mPreviousZ;
        mCircumference3D += rise == 0.0 ? step : std::hypot(step, rise);
        const double diameter = 2.0 * r;
        if (diameter > mMaxDiameter)
        {
            mMaxDiameter = diameter;
            mMaxRadiusAngle = angle();
            mNewAngle = true;
        }
        mPreviousX = x;
        mPreviousY = y;
        mPreviousZ = z;
    }

    // The trace takes the values; A, B and C are told.
    void Into(NShape& shape) const
    {
        shape.mMaxX = mMaxX;
        shape.mMinX = mMinX;
        shape.mMaxY = mMaxY;
        shape.mMinY = mMinY;
        shape.mCircumference = mCircumference;
        shape.mCircumference3D = mCircumference3D;
        shape.mMaxDiameter = mMaxDiameter;
        if (mNewAngle)
            shape.mMaxRadiusAngle.SetRadians(mMaxRadiusAngle);
        shape.mBoxWidth = mMaxX - mMinX;
        shape.mBoxHeight = mMaxY - mMinY;
        shape.A.SetValue(shape.mBoxWidth);
        shape.B.SetValue(shape.mBoxHeight);
        shape.C.SetValue(mCircumference);
        shape.mCenterX = (mMaxX + mMinX) * 0.5;
        shape.mCenterY = (mMaxY + mMinY) * 0.5;
    }

private:
    double mMaxX = 0.0;
    double mMinX = 0.0;
    double mMaxY = 0.0;
    double mMinY = 0.0;
    double mCircumference = 0.0;
    double mCircumference3D = 0.0;
    double mMaxDiameter = 0.0;
    double mMaxRadiusAngle = 0.0;
    bool mNewAngle = false;
    double mPreviousX;
    double mPreviousY;
    double mPreviousZ;
};
// How far ahead a pass over the points asks for the memory of the points it
// comes to next. Each point is an object of its own, with a dozen cache lines
// a pass works on that the processor cannot guess from the list; asked for
// early, their loads overlap instead of coming one after another.
constexpr std::size_t PREFETCH_AHEAD = 8;

// Working values of the points while a resize or a rebuild of the points runs
// on them, and the same in the plain form of a fit's rounds while they stay in
// it. The traces of one thread take turns on the same room, kept between them:
// one download rebuilds and resizes four traces, and room of their own for each
// would stand in the caches beside their points. A rebuild or resize that an
// observer starts while another runs on the same thread takes room of its own.
struct ResizeWork
{
    std::vector<NShapePointValues> values;
    std::vector<NShapePointValues::Scaling> scaling;
};

class BorrowedWork
{
public:
    BorrowedWork()
    {
        std::vector<std::unique_ptr<ResizeWork>>& idle = Idle();
        if (idle.empty())
            mWork = std::make_unique<ResizeWork>();
        else
        {
            mWork = std::move(idle.back());
            idle.pop_back();
        }
    }
    ~BorrowedWork()
    {
        // Room that cannot be kept is given back to the heap.
        try
        {
            Idle().push_back(std::move(mWork));
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    BorrowedWork(const BorrowedWork&) = delete;
    BorrowedWork& operator=(const BorrowedWork&) = delete;

    ResizeWork& operator*() const { return *mWork; }

private:
    static std::vector<std::unique_ptr<ResizeWork>>& Idle()
    {
        thread_local std::vector<std::unique_ptr<ResizeWork>> idle;
        return idle;
    }

    std::unique_ptr<ResizeWork> mWork;
};

// Asks entry i + PREFETCH_AHEAD of the list, when there is one, for the memory
// a pass reads of it: by default all a resize reads of a point.
template <class Entry>
void PrefetchAhead(const std::vector<Entry*>& list, std::size_t i, void (Entry::*ask)() const = &Entry::Prefetch)
{
    if (i + PREFETCH_AHEAD < list.size())
        (list[i + PREFETCH_AHEAD]->*ask)();
}
} // namespace

NShape_Language::NShape_Language() : NWLanguageDefinition("NJob", "NShape") {}

void NShape_Language::DefineText()
{
    SetText("ERR_SHAPE_POINT_OUT_OF_RANGE", "The requested shape point index is out of range.");
    SetText("ERR_SHAPE_POINT_CANT_INSERT", "The shape point cannot be inserted at the requested location.");
    SetText("ERR_SHAPE_POINT_CANT_DELETE", "The shape point cannot be deleted from the requested location.");
    SetText("ERR_SHAPE_CANT_REALIGN", "The shape cannot be realigned.");
    SetText("ERR_SHAPE_NOT_DEFINED", "The shape has an unknown trace format");
    SetText("ERR_SHAPE_CIRCUM_INVALID", "The shape has a circumference too large to process");
    SetText("ERR_SHAPE_TOO_MANY_POINTS", "The shape has more points than a lens trace can carry (10000).");
    SetText("ERR_SHAPE_CIRCUM_NO_FIT", "The shape's circumference cannot be fitted to the requested size.");
}

NShape::NShape(const char* name, NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NShape")), mParentGroup(parent), mGroup(name), mTraceLock(nullptr),
      mSourceShape(nullptr), mNeedsRecalculate(false), mIsMoved(false), mBoxWidth(0.0), mMaxX(0.0), mMinX(0.0),
      mBoxHeight(0.0), mMaxY(0.0), mMinY(0.0), mCircumference(0.0), mCircumference3D(0.0), mMaxDiameter(0.0),
      mMaxRadiusAngle(0.0), mCenterX(0.0), mCenterY(0.0), mResizeRatio(1.0), mSide('R')
{
    NUtils::LoadTextOnce<NShape_Language>();
    if (parent != nullptr)
        parent->mGroups.push_back(&mGroup);
    Initialize();
}

NShape::~NShape()
{
    ClearPoints();
    for (NShapePoint* point : mSparePoints)
        point->RemoveObserver(this);
    NShapePointPool::Give(mSparePoints);
    // By address: a sibling trace may carry the same name.
    if (mParentGroup != nullptr)
    {
        std::vector<NSetupGroup*>& siblings = mParentGroup->mGroups;
        const auto found = std::find(siblings.begin(), siblings.end(), &mGroup);
        if (found != siblings.end())
            siblings.erase(found);
    }
}

void NShape::Initialize()
{
    mPoints.reserve(1000);
    NumPoints.Init(0, 0, 2147483647, "NumPoints");
    A.Init(0.0, 0.0, 100.0, "A");
    A.SetUILabel("A:");
    B.Init(0.0, 0.0, 100.0, "B");
    B.SetUILabel("B:");
    C.Init(0.0, 0.0, 400.0, "C");
    C.SetUILabel("C:");
    mGroup.AddParam(&NumPoints);
}

void NShape::ShareTraceLock(std::recursive_mutex* lock)
{
    mTraceLock = lock;
}

std::unique_lock<std::recursive_mutex> NShape::LockTrace() const
{
    if (mTraceLock == nullptr)
        return std::unique_lock<std::recursive_mutex>();
    return std::unique_lock<std::recursive_mutex>(*mTraceLock);
}

void NShape::UpdateObserver(NObservable*, void*)
{
    // Every point change lands here: a release store, not a full fence.
    mNeedsRecalculate.store(true, std::memory_order_release);
}

NShapePoint* NShape::NewPointAt(double x, double y, double z)
{
    NShapePoint* point =
        NShapePointPool::TakeAt(PointName(mPoints.size()).c_str(), &mGroup, mSparePoints, this, x, y, z);
    point->AddObserver(this);
    return point;
}

void NShape::RemovePointGroups()
{
    std::vector<NSetupGroup*>& children = mGroup.mGroups;
    // Usually the children are the point groups in list order.
    bool inOrder = children.size() == mPoints.size();
    for (std::size_t i = 0; inOrder && i < children.size(); ++i)
        inOrder = children[i] == mPoints[i]->GetGroup();
    if (inOrder)
    {
        children.clear();
        return;
    }
    std::vector<const NSetupGroup*> groups;
    groups.reserve(mPoints.size());
    for (const NShapePoint* point : mPoints)
        groups.push_back(point->GetGroup());
    const std::less<const NSetupGroup*> before;
    std::sort(groups.begin(), groups.end(), before);
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&groups, &before](const NSetupGroup* group) {
                                      return std::binary_search(groups.begin(), groups.end(), group, before);
                                  }),
                   children.end());
}

void NShape::CheckPointCount(long long count) const
{
    if (count > MAX_POINTS)
        Fail("ERR_SHAPE_TOO_MANY_POINTS");
}

void NShape::Fail(const char* id) const
{
    throw NUtils::NWException(this, id);
}

// The trace's own points, written through their parameters: the trace hears of
// every change as it happens.
class NShape::OnPoints
{
public:
    explicit OnPoints(NShape& shape) : mShape(shape) {}

    std::size_t Count() const { return mShape.mPoints.size(); }
    // Asks for the memory of the point a pass from i on comes to a few points later.
    void PrefetchNext(std::size_t i) const { PrefetchAhead(mShape.mPoints, i); }
    double R(std::size_t i) const { return mShape.mPoints[i]->R.GetValue(); }
    double A(std::size_t i) const { return mShape.mPoints[i]->A.GetValue(); }
    double X(std::size_t i) const { return mShape.mPoints[i]->X.GetValue(); }
    double Y(std::size_t i) const { return mShape.mPoints[i]->Y.GetValue(); }
    double Z(std::size_t i) const { return mShape.mPoints[i]->Z.GetValue(); }
    void SetRadius(std::size_t i, double r) { mShape.mPoints[i]->R.SetValue(r); }
    // Whether the derived values are due, which they are no longer afterwards.
    bool TakeDue() { return mShape.mNeedsRecalculate.exchange(false); }
    void MakeDue() { mShape.mNeedsRecalculate = true; }
    // Whether scaling every radius by ratio is known to leave every value and
    // flag as it is; not known here.
    bool ScalesNothing(double) const { return false; }
    // Every radius times ratio, then the derived values worked out again.
    void ScaleRadiiThenRecalculate(double ratio)
    {
        mShape.ScaleRadiiOn(*this, ratio);
        MakeDue();
        mShape.RecalculateOn(*this);
    }

private:
    NShape& mShape;
};

// The values of the trace's points, worked out on the side with a due mark of
// their own; Store gives each point its outcome and leaves the trace's mark as
// the writes would have left it.
class NShape::OnValues
{
public:
    explicit OnValues(NShape& shape) : mShape(shape), mValues((*mWork).values), mScaling((*mWork).scaling), mDue(false)
    {
    }

    // Takes the points' values, and with a source (as many points) the values
    // of a copy from its points, as operator= makes it. False when a point is
    // heard by more than itself and this trace, or the trace is told of more
    // than a change: then every write must be made as it comes. Spare points
    // taken back (restored) are judged as they are read: who hears them and
    // the limits of their values are judged here, the rest of what a caller
    // may have set by HoldsNewFlags, and a point that may not serve again
    // gives false too. A copy takes R's limits from the source.
    bool Load(const NShape* source, bool restored)
    {
        const std::vector<NShapePoint*>& points = mShape.mPoints;
        mValues.clear();
        mValues.reserve(points.size());
        // A copy names the point groups in list order; groups in that order
        // and so named already are found here, where each point is read anyway.
        const std::vector<NSetupGroup*>& children = mShape.mGroup.mGroups;
        bool named = source != nullptr && children.size() == points.size();
        PointNames names;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            PrefetchAhead(points, i);
            if (source != nullptr)
                PrefetchAhead(source->mPoints, i);
            const NShapePoint& point = *points[i];
            if (!point.IsObservedOnlyBy(&mShape) || point.GetNotificationFilter() != OBSERVER_TYPE_ALL ||
                !point.HeardOnlyByItself() || (restored && !point.HoldsNewFlags()))
                return false;
            if (source != nullptr)
                mValues.emplace_back(point, *source->mPoints[i]);
            else
                mValues.emplace_back(point);
            if (restored && !mValues.back().HasNewLimits())
                return false;
            if (named)
            {
                const NSetupGroup* group = point.GetGroup();
                named = children[i] == group && group->GetName() == names.Current();
                names.Next();
            }
        }
        if (source != nullptr)
        {
            mShape.mSide = source->mSide;
            mShape.UpdateNumPoints(!named);
        }
        mDue = mShape.mNeedsRecalculate.load();
        return true;
    }

    std::size_t Count() const { return mValues.size(); }
    // The values lie in one run, which the processor reads ahead by itself.
    void PrefetchNext(std::size_t) const {}
    double R(std::size_t i) { return Settled()[i].R(); }
    double A(std::size_t i) { return Settled()[i].A(); }
    double X(std::size_t i) { return Settled()[i].X(); }
    double Y(std::size_t i) { return Settled()[i].Y(); }
    double Z(std::size_t i) { return Settled()[i].Z(); }
    void SetRadius(std::size_t i, double r)
    {
        // The point would tell its trace, which would only note that its
        // derived values are due.
        if (Settled()[i].SetRadius(r))
            mDue = true;
    }
    bool TakeDue()
    {
        const bool due = mDue;
        mDue = false;
        return due;
    }
    void MakeDue() { mDue = true; }
    // After a fit's rounds in the plain form every radius is valid and within
    // its limits, and was stored: scaling it by one stores it again as it is
    // (a fitted circumference ends with that scaling).
    bool ScalesNothing(double ratio) const { return mPlain && ratio == 1.0; }
    // As OnPoints does it, in one pass: nobody hears of the values before Store,
    // so the last point is scaled first to start the steps from.
    void ScaleRadiiThenRecalculate(double ratio)
    {
        mDue = false;
        const std::size_t count = mValues.size();
        if (count == 0 || ScalePlainly(ratio))
            return;
        Settled();
        NShapePointValues& last = mValues[count - 1];
        last.SetRadius(last.R() * ratio);
        Derivation derivation(last.X(), last.Y(), last.Z());
        for (std::size_t i = 0; i < count; ++i)
        {
            NShapePointValues& point = mValues[i];
            if (i + 1 < count)
                point.SetRadius(point.R() * ratio);
            derivation.Add(point.X(), point.Y(), point.Z(), point.R(), [&point] { return point.A(); });
        }
        derivation.Into(mShape);
    }

    // Load found the trace the only one to hear the points, and all it does
    // on hearing is to mark its derived values due, which the mark kept here
    // gives: the points' changes end as their notifications would, told to
    // nobody.
    void Store()
    {
        Settled();
        for (std::size_t i = 0; i < mValues.size(); ++i)
        {
            PrefetchAhead(mShape.mPoints, i);
            mValues[i].StoreUntoldInto(*mShape.mPoints[i]);
        }
        mShape.mNeedsRecalculate.store(mDue);
    }

private:
    // A fit's round in the plain form of the points' scaling (see
    // NShapePointValues::Scaling), entered at the first round when every point
    // is in it; false, with the values as the rounds before left them, when
    // the round must be made on the values.
    bool ScalePlainly(double ratio)
    {
        const std::size_t count = mValues.size();
        if (!mPlain)
        {
            if (mPlainTried)
                return false;
            mPlainTried = true;
            mLimits = mValues[0].GetScalingLimits();
            mScaling.resize(count);
            mBounded = NShapePointValues::CartesianBoundedByRadius(mLimits);
            for (std::size_t i = 0; i < count; ++i)
            {
                if (!mValues[i].BeginScaling(mLimits, mScaling[i]))
                    return false;
                mBounded = mBounded && NShapePointValues::TrigBounded(mScaling[i]);
            }
            mPlain = true;
            mStep = 0;
            mRounds = 0;
        }
        const int next = 1 - mStep;
        // Two passes, each with few numbers to hold: the scaling, then the
        // derived values from the steps, the last point's first.
        if (!(mBounded ? ScaleAll<true>(ratio, next) : ScaleAll<false>(ratio, next)))
            return false;
        const NShapePointValues::Scaling& last = mScaling[count - 1];
        Derivation derivation(last.step[next].x, last.step[next].y, last.z);
        for (const NShapePointValues::Scaling& point : mScaling)
        {
            const NShapePointValues::Scaling::Step& step = point.step[next];
            derivation.Add(step.x, step.y, point.z, step.r, [&point] { return point.a; });
        }
        mStep = next;
        ++mRounds;
        derivation.Into(mShape);
        return true;
    }
    template <bool Bounded>
    bool ScaleAll(double ratio, int next)
    {
        for (NShapePointValues::Scaling& point : mScaling)
        {
            if (!NShapePointValues::Scale<Bounded>(mLimits, point, point.step[mStep], ratio, point.step[next]))
                return false;
        }
        return true;
    }
    // The values, with what plain rounds made taken into them first.
    std::vector<NShapePointValues>& Settled()
    {
        if (mPlain)
        {
            mPlain = false;
            if (mRounds != 0)
            {
                for (std::size_t i = 0; i < mValues.size(); ++i)
                    mValues[i].EndScaling(mScaling[i], mStep);
            }
        }
        return mValues;
    }

    NShape& mShape;
    BorrowedWork mWork;
    std::vector<NShapePointValues>& mValues;
    std::vector<NShapePointValues::Scaling>& mScaling;
    bool mDue;
    bool mPlain = false;
    bool mPlainTried = false;
    NShapePointValues::ScalingLimits mLimits{};
    // X and Y need no check of their limits in the plain rounds.
    bool mBounded = false;
    int mStep = 0;
    int mRounds = 0;
};

NShape& NShape::operator=(const NShape& other)
{
    if (&other == this)
        return *this;
    // Both traces of a tray share one lock; a private trace copied from a tray's
    // reads it under the tray's.
    const auto lock = LockTrace();
    const auto otherLock =
        other.mTraceLock != mTraceLock ? other.LockTrace() : std::unique_lock<std::recursive_mutex>();
    if (other.mPoints.size() == mPoints.size() && mPoints.size() != 1)
    {
        mSide = other.mSide;
        for (std::size_t i = 0; i < mPoints.size(); ++i)
            *mPoints[i] = *other.mPoints[i];
        UpdateNumPoints(true);
        return *this;
    }
    ClearPoints();
    mSide = other.mSide;
    // Each point is taken as the source's whole-position point, which a trace of a
    // single point cannot give.
    if (other.mPoints.size() == 1)
        Fail("ERR_SHAPE_POINT_OUT_OF_RANGE");
    // Each new point takes the copy of its source point at once.
    RebuildPoints(other.mPoints.size(), [&other](std::vector<NShapePointValues>& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i].CopyFrom(*other.mPoints[i]);
    });
    UpdateNumPoints(true);
    return *this;
}

void NShape::AllocateStorage()
{
    AllocateStorage([](std::vector<NShapePointValues>&) {});
}

void NShape::AllocateStorage(const Fill& fill)
{
    const auto lock = LockTrace();
    const int count = NumPoints.GetValue();
    RefuseCountAbove(
        MAX_POINTS, count, [this] { UpdateNumPoints(false); }, this, "ERR_SHAPE_TOO_MANY_POINTS");
    // The points are there, as many as NumPoints, also when fill fails.
    const auto counted = [this] {
        NumPoints.SetValue(static_cast<int>(mPoints.size()));
        mNeedsRecalculate = true;
    };
    try
    {
        RebuildPoints(static_cast<std::size_t>(std::max(count, 0)), fill);
    }
    catch (...)
    {
        counted();
        throw;
    }
    counted();
}

void NShape::RebuildPoints(std::size_t count, const Fill& fill)
{
    ClearPoints();
    mPoints.reserve(count);
    // Which points are spare ones: they are renewed, the others were just made.
    std::vector<bool> spare(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        bool taken = false;
        NShapePoint* point = NShapePointPool::TakeAsIs(PointName(mPoints.size()).c_str(), &mGroup, mSparePoints, taken);
        point->AddObserver(this);
        spare[i] = taken;
        mPoints.push_back(point);
    }
    const BorrowedWork work;
    std::vector<NShapePointValues>& values = (*work).values;
    values.assign(count, NShapePointValues());
    // The trace would only note that its derived values are due, which its
    // callers mark. A spare point is judged where its values are stored: the
    // pass reads its memory once.
    const auto store = [this, &values, &spare] {
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            PrefetchAhead(mPoints, i);
            if (spare[i] && !mPoints[i]->Recycle(this))
            {
                mPoints[i]->RemoveObserver(this);
                bool taken = false;
                mPoints[i] = NShapePointPool::Replace(mPoints[i], &mGroup, mSparePoints, this, taken);
                mPoints[i]->AddObserver(this);
                spare[i] = taken;
            }
            values[i].NewUntoldInto(*mPoints[i], spare[i]);
        }
    };
    try
    {
        fill(values);
    }
    catch (...)
    {
        store();
        throw;
    }
    store();
}

void NShape::UpdateNumPoints(bool rename)
{
    const auto lock = LockTrace();
    NumPoints.SetValue(static_cast<int>(mPoints.size()));
    mNeedsRecalculate = true;
    if (!rename)
        return;
    std::vector<NSetupGroup*>& children = mGroup.mGroups;
    // Usually the point groups are the children already, in list order: only
    // names that differ are written then.
    bool inOrder = children.size() == mPoints.size();
    for (std::size_t j = 0; inOrder && j < children.size(); ++j)
        inOrder = children[j] == mPoints[j]->GetGroup();
    if (inOrder)
    {
        PointNames names;
        for (std::size_t j = 0; j < children.size(); ++j)
        {
            // A name lies in its point, far from the list: asked for ahead.
            PrefetchAhead(children, j, &NSetupGroup::PrefetchName);
            NSetupGroup* group = children[j];
            if (group->GetName() != names.Current())
                group->SetName(std::string(names.Current()));
            names.Next();
        }
        return;
    }
    // All point groups leave the trace's group at once, then come back in list
    // order under their new names.
    RemovePointGroups();
    children.reserve(children.size() + mPoints.size());
    for (std::size_t j = 0; j < mPoints.size(); ++j)
    {
        NSetupGroup* group = mPoints[j]->GetGroup();
        group->SetName(PointName(j));
        children.push_back(group);
    }
}

void NShape::ClearPoints()
{
    const auto lock = LockTrace();
    RemovePointGroups();
    // The trace goes on hearing the points it keeps: nobody else can reach
    // them, and the next job takes them back without observing them again.
    NShapePointPool::Keep(mPoints, mSparePoints);
    mPoints.clear();
    NumPoints.SetValue(0);
    mNeedsRecalculate = true;
}

void NShape::Recalculate()
{
    const auto lock = LockTrace();
    OnPoints points(*this);
    RecalculateOn(points);
}

template <class Points>
void NShape::RecalculateOn(Points& points)
{
    if (!points.TakeDue())
        return;
    const std::size_t count = points.Count();
    if (count == 0)
        return;
    Derivation derivation(points.X(count - 1), points.Y(count - 1), points.Z(count - 1));
    for (std::size_t i = 0; i < count; ++i)
    {
        points.PrefetchNext(i);
        derivation.Add(points.X(i), points.Y(i), points.Z(i), points.R(i), [&points, i] { return points.A(i); });
    }
    derivation.Into(*this);
}

void NShape::NormalizePoints()
{
    const auto lock = LockTrace();
    for (NShapePoint* point : mPoints)
        point->A.SetRadians(WrapPositive(point->A.GetValue()));
    if (mPoints.empty())
        return;
    OrderCounterclockwise(mPoints, [](const NShapePoint* point) { return point->A.GetValue(); });
    mNeedsRecalculate = true;
}

void NShape::FlipPoints(const NAngle& axis)
{
    const auto lock = LockTrace();
    RotatePoints(NAngle(-axis.GetRadians()), 0.0, 0.0);
    for (NShapePoint* point : mPoints)
        point->A.SetRadians(TWO_PI - point->A.GetValue());
    std::reverse(mPoints.begin(), mPoints.end());
    RotatePoints(axis, 0.0, 0.0);
    NormalizePoints();
    UpdateNumPoints(true);
}

template <class Points>
bool NShape::ScaleRadiiOn(Points& points, double ratio)
{
    if (points.ScalesNothing(ratio))
        return false;
    bool moved = false;
    for (std::size_t i = 0; i < points.Count(); ++i)
    {
        const double before = points.R(i);
        points.SetRadius(i, before * ratio);
        const double after = points.R(i);
        moved = moved || std::memcmp(&before, &after, sizeof before) != 0;
    }
    return moved;
}

void NShape::Resize(double value, NSizingMethodType method)
{
    const auto lock = LockTrace();
    const NShape* source = mSourceShape;
    bool copied = false;
    bool restored = false;
    // Copying into as many points can be worked out on values; any other copy
    // changes the list of points first. A trace with enough spare points (a new
    // job's, cleared with the last one) takes them back for that.
    if (source != nullptr && source != this && source->mPoints.size() != mPoints.size() && source->mPoints.size() > 1 &&
        mPoints.size() + mSparePoints.size() >= source->mPoints.size())
    {
        ClearPoints();
        // The trace hears its own spare points already.
        if (mSparePoints.size() >= source->mPoints.size())
        {
            NShapePointPool::Restore(mSparePoints, source->mPoints.size(), &mGroup, mPoints);
            restored = true;
        }
    }
    if (source != nullptr && (source == this || source->mPoints.size() != mPoints.size() || mPoints.size() == 1))
    {
        *this = *source;
        source = nullptr;
        copied = true;
    }
    OnValues values(*this);
    if (values.Load(source, restored))
    {
        // The points take what was worked out, also when the fit fails.
        try
        {
            ResizeOn(values, value, method, source != nullptr || copied);
        }
        catch (...)
        {
            values.Store();
            throw;
        }
        values.Store();
        return;
    }
    // Spare points that may not serve again go back, and the copy takes new ones.
    if (restored)
        ClearPoints();
    if (source != nullptr)
    {
        *this = *source;
        copied = true;
    }
    OnPoints points(*this);
    ResizeOn(points, value, method, copied);
}

template <class Points>
void NShape::ResizeOn(Points& points, double value, NSizingMethodType method, bool copied)
{
    if (copied)
    {
        points.MakeDue();
        RecalculateOn(points);
        mIsMoved = false;
    }
    RecalculateOn(points);
    double reference = 0.0;
    if (mBoxWidth >= mBoxHeight && mBoxWidth > 0.0)
        reference = mBoxWidth;
    else if (mBoxHeight > 0.0)
        reference = mBoxHeight;

    double ratio = 1.0;
    if (reference > 0.0)
    {
        if (value > ABSOLUTE_CIRCUMFERENCE || method == SIZING_CIRCUMFERENCE)
            FindResizeRatioOn(points, value);
        else
            ratio = (reference + value) / reference;
    }
    // Derived values are current here. A radius that moves by no more than the
    // change threshold, or only in validity, tells nobody, so any radius that
    // reads differently asks for them again; a scale by one usually leaves all
    // alone (a fitted circumference) and needs no further pass.
    if (ScaleRadiiOn(points, ratio))
        points.MakeDue();
    mResizeRatio = ratio;
    RecalculateOn(points);
}

void NShape::FindResizeRatio(double target)
{
    const auto lock = LockTrace();
    OnPoints points(*this);
    FindResizeRatioOn(points, target);
}

template <class Points>
void NShape::FindResizeRatioOn(Points& points, double target)
{
    RecalculateOn(points);
    if (target < ABSOLUTE_CIRCUMFERENCE)
        target = mCircumference + target;

    // Each round multiplies the remaining error by 1 - C / (pi * width), the same
    // factor every round: a trace whose circumference is 2 pi times its width or
    // more never converges, so a round that does not shrink the error ends the fit.
    std::vector<double> radii;
    double lastError = std::numeric_limits<double>::infinity();
    for (int round = 0;; ++round)
    {
        RecalculateOn(points);
        const double error = std::fabs(target - mCircumference);
        if (error <= FIT_TOLERANCE)
            return;
        if (mBoxWidth == 0.0 || points.Count() == 0 || target > LARGEST_CIRCUMFERENCE)
            return;
        const double ratio = ((target - mCircumference) / PI + mBoxWidth) / mBoxWidth;
        if (round == MAX_FIT_ROUNDS || !(error < lastError) || !(ratio > 0.0) || !std::isfinite(ratio))
        {
            for (std::size_t i = 0; i < radii.size(); ++i)
                points.SetRadius(i, radii[i]);
            points.MakeDue();
            RecalculateOn(points);
            Fail("ERR_SHAPE_CIRCUM_NO_FIT");
        }
        if (radii.empty())
        {
            radii.reserve(points.Count());
            for (std::size_t i = 0; i < points.Count(); ++i)
                radii.push_back(points.R(i));
        }
        points.ScaleRadiiThenRecalculate(ratio);
        lastError = error;
    }
}

double NShape::GetXAtY(double y, unsigned int side) const
{
    const auto lock = LockTrace();
    if (mPoints.empty())
        return 0.0;
    // Which half may answer: the nasal side lies at +X for a right trace.
    bool skipNegative = false;
    bool skipPositive = false;
    if ((mSide == 'R' && side == 1) || (mSide == 'L' && side == 2))
        skipNegative = true;
    else if ((mSide == 'R' && side == 2) || (mSide == 'L' && side == 1))
        skipPositive = true;
    else
        return 0.0;

    const NShapePoint* previous = mPoints.back();
    for (const NShapePoint* point : mPoints)
    {
        const double px = previous->X.GetValue();
        const double py = previous->Y.GetValue();
        const double qx = point->X.GetValue();
        const double qy = point->Y.GetValue();
        previous = point;
        if ((skipNegative && px < 0.0 && qx < 0.0) || (skipPositive && px > 0.0 && qx > 0.0))
            continue;
        const double height = std::fabs(qy - py);
        // A flat segment has no single X at its height; its ends answer through
        // the neighbouring segments.
        if (height == 0.0)
            continue;
        if (std::fabs(y - qy) <= height && std::fabs(y - py) <= height)
            return px + (std::fabs(y - py) / height) * (qx - px);
    }
    return 0.0;
}

bool NShape::IsEvenlySpaced() const
{
    const auto lock = LockTrace();
    if (mPoints.empty())
        return true;
    if (mPoints.front()->A.GetValue() != 0.0)
        return false;
    double smallest = FLT_MAX;
    double largest = 0.0;
    const NShapePoint* previous = mPoints.back();
    for (const NShapePoint* point : mPoints)
    {
        // The steps compare the stored angles, valid or not.
        double step = WrapPositive(point->A.GetRawValue() - previous->A.GetRawValue());
        if (step > PI)
            step -= PI;
        smallest = std::min(smallest, step);
        largest = std::max(largest, step);
        if (largest - smallest > 1e-5)
            return false;
        previous = point;
    }
    return true;
}

bool NShape::LinesIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                            double& x, double& y)
{
    const double d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (d == 0.0)
        return false;
    const double a = x1 * y2 - y1 * x2;
    const double b = x3 * y4 - y3 * x4;
    x = (a * (x3 - x4) - (x1 - x2) * b) / d;
    y = (a * (y3 - y4) - (y1 - y2) * b) / d;
    if (OnSegment(x1, y1, x2, y2, x, y) && OnSegment(x3, y3, x4, y4, x, y))
        return true;
    x = 0.0;
    y = 0.0;
    return false;
}

void NShape::CheckIsJobValid(unsigned int mask) const
{
    const auto lock = LockTrace();
    if (mPoints.empty())
    {
        if (mGroup.GetName() == "EdgeShape")
            Fail("ERR_SHAPE_NOT_DEFINED");
        return;
    }
    for (std::size_t i = 0; i < mPoints.size(); ++i)
    {
        PrefetchAhead(mPoints, i, &NShapePoint::PrefetchChecks);
        mPoints[i]->RunValidCheck(mask);
    }
}

NShapePoint& NShape::operator[](int i)
{
    return EntryAt(mPoints, i, this, "ERR_SHAPE_POINT_OUT_OF_RANGE");
}

NShapePoint NShape::operator[](int i) const
{
    const auto lock = LockTrace();
    return NShapePoint(EntryAt(mPoints, i, this, "ERR_SHAPE_POINT_OUT_OF_RANGE"));
}

void NShape::InsertPoint(unsigned int index, double x, double y, double z)
{
    const auto lock = LockTrace();
    const std::size_t count = mPoints.size();
    const bool append = index == APPEND_INDEX;
    if (!append && index > count)
        Fail("ERR_SHAPE_POINT_CANT_INSERT");
    CheckPointCount(static_cast<long long>(count) + 1);

    NShapePoint* point = NewPointAt(x, y, z);
    mPoints.insert(append ? mPoints.end() : mPoints.begin() + index, point);
    UpdateNumPoints(!append);
}

void NShape::RotatePoints(const NAngle& angle, double, double)
{
    const auto lock = LockTrace();
    for (NShapePoint* point : mPoints)
        point->A.SetRadians(point->A.GetRawValue() - angle.GetRadians());
}

NShapePoint NShape::GetPoint(double index, bool) const
{
    const auto lock = LockTrace();
    const std::size_t count = mPoints.size();
    if (count < 2 || !std::isfinite(index))
        Fail("ERR_SHAPE_POINT_OUT_OF_RANGE");
    const double n = static_cast<double>(count);
    // fmod is exact, so whole positions stay whole however far out they lie.
    double p = std::fmod(index, n);
    if (p < 0.0)
        p += n;
    if (p >= n)
        p = 0.0;
    const double lower = std::floor(p);
    const std::size_t c = static_cast<std::size_t>(lower);

    NShapePoint result("", nullptr);
    if (p == lower)
    {
        result = *mPoints[c];
        return result;
    }
    const NShapePoint& from = *mPoints[c];
    const NShapePoint& to = *mPoints[c + 1 == count ? 0 : c + 1];
    const double f = p - lower;
    result.X.SetValue(from.X.GetValue() + f * (to.X.GetValue() - from.X.GetValue()));
    result.Y.SetValue(from.Y.GetValue() + f * (to.Y.GetValue() - from.Y.GetValue()));
    result.Z.SetValue(from.Z.GetValue() + f * (to.Z.GetValue() - from.Z.GetValue()));
    return result;
}

int NShape::GetNumPoints() const
{
    const auto lock = LockTrace();
    return static_cast<int>(mPoints.size());
}

NSetupGroup* NShape::GetGroup()
{
    return &mGroup;
}

const NSetupGroup* NShape::GetGroup() const
{
    return &mGroup;
}

} // namespace NJob
