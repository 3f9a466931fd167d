#pragma once

// Keeps the value of a parameter at each of its notifications, for parameters a
// part's thread writes. It never removes itself from the parameter: keep it
// until the part is gone (a fixture member outlives the parts of PartTest).

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "NObservable.h"
#include "NObserver.h"

namespace vqxtest
{

template <class Param>
class ValueRecorder : public NObserver
{
public:
    using Value = decltype(std::declval<Param>().GetValue());

    explicit ValueRecorder(Param& param) : mParam(param) { param.AddObserver(this); }

    void UpdateObserver(NObservable*, void*) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        mValues.push_back(mParam.GetValue());
    }

    std::vector<Value> Values() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mValues;
    }

    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mValues.size();
    }

private:
    Param& mParam;
    mutable std::mutex mLock;
    std::vector<Value> mValues;
};

} // namespace vqxtest
