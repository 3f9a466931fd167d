#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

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
