#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NDoubleParam.h"
#include "NObservable.h"
#include "NObserver.h"
#include "NParam.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NWException.h"

namespace JobTest
{

const double PI = 3.141592653589793;

inline double Rad(double degrees)
{
    return degrees * PI / 180.0;
}

// "Class/ID" of the NWException the action throws; empty when it throws none.
inline std::string ThrownId(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const NUtils::NWException& e)
    {
        const NUtils::NWStringID& id = e.GetMessage().GetId();
        return id.GetClassName() + "/" + id.GetId();
    }
    return "";
}

// Names of the group's child groups, in order.
inline std::vector<std::string> ChildNames(const NSetupGroup& group)
{
    std::vector<std::string> names;
    for (const NSetupGroup* child : group.mGroups)
        names.push_back(child->GetName());
    return names;
}

// Names of the parameters, in order.
inline std::vector<std::string> ParamNames(const std::vector<NParam*>& params)
{
    std::vector<std::string> names;
    for (const NParam* param : params)
        names.push_back(param->GetName());
    return names;
}

// Appends a regular polygon of n points on a circle of radius r, counterclockwise
// from angle 0.
inline void AddCircle(NJob::NShape& shape, double r, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const double a = 2.0 * PI * i / n;
        shape.InsertPoint(NJob::NShape::APPEND_INDEX, r * std::cos(a), r * std::sin(a), 0.0);
    }
}

// Perimeter of that polygon.
inline double PolygonPerimeter(double r, int n)
{
    return n * 2.0 * r * std::sin(PI / n);
}

inline bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Both parameters hold the same: value bit for bit, limits, default, flags and
// a pending change with its origin.
inline void ExpectSameParam(const NDoubleParam& a, const NDoubleParam& b, const std::string& at)
{
    EXPECT_TRUE(SameBits(a.GetRawValue(), b.GetRawValue())) << at << a.GetRawValue() << " vs " << b.GetRawValue();
    EXPECT_TRUE(SameBits(a.GetMinValue(), b.GetMinValue())) << at;
    EXPECT_TRUE(SameBits(a.GetMaxValue(), b.GetMaxValue())) << at;
    EXPECT_TRUE(SameBits(a.GetDefaultValue(), b.GetDefaultValue())) << at;
    EXPECT_EQ(a.IsValid(), b.IsValid()) << at;
    EXPECT_EQ(a.IsEmpty(), b.IsEmpty()) << at;
    EXPECT_EQ(a.IsSet(), b.IsSet()) << at;
    EXPECT_EQ(a.HasChanged(), b.HasChanged()) << at;
    EXPECT_EQ(a.GetChangeOrigin(), b.GetChangeOrigin()) << at;
}

// Both traces' points hold the same, in the same order and so named.
inline void ExpectSamePoints(const NJob::NShape& a, const NJob::NShape& b, const std::string& at)
{
    EXPECT_EQ(ChildNames(*a.GetGroup()), ChildNames(*b.GetGroup())) << at;
    ASSERT_EQ(a.mPoints.size(), b.mPoints.size()) << at;
    for (std::size_t i = 0; i < a.mPoints.size(); ++i)
    {
        const NJob::NShapePoint& p = *a.mPoints[i];
        const NJob::NShapePoint& q = *b.mPoints[i];
        const std::string point = at + "point " + std::to_string(i) + " ";
        ExpectSameParam(p.R, q.R, point + "R ");
        ExpectSameParam(p.A, q.A, point + "A ");
        ExpectSameParam(p.X, q.X, point + "X ");
        ExpectSameParam(p.Y, q.Y, point + "Y ");
        ExpectSameParam(p.Z, q.Z, point + "Z ");
        EXPECT_EQ(p.HasChanged(), q.HasChanged()) << point;
    }
}

// Counts notifications and keeps the last subject.
class CountingObserver : public NObserver
{
public:
    void UpdateObserver(NObservable* subject, void*) override
    {
        ++mCount;
        mLast = subject;
    }
    int mCount = 0;
    NObservable* mLast = nullptr;
};

} // namespace JobTest
