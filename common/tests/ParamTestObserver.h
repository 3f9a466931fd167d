#pragma once

#include <cstdint>
#include <vector>

#include "NObservable.h"
#include "NObserver.h"

// Counts the notifications of the subjects it observes and keeps their data
// words, so tests can check who heard what and with which change kind.
class ParamTestObserver : public NObserver
{
public:
    void UpdateObserver(NObservable* subject, void* data) override
    {
        mSubjects.push_back(subject);
        mData.push_back(static_cast<int>(reinterpret_cast<intptr_t>(data)));
    }

    int Count() const { return static_cast<int>(mData.size()); }
    void Reset()
    {
        mSubjects.clear();
        mData.clear();
    }

    std::vector<NObservable*> mSubjects;
    std::vector<int> mData;
};
