#pragma once

#include <string>

#include "NObservable.h"
#include "NObserver.h"
#include "NParamGroup.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIStringParam.h"

// The counters of one lens material. Writing 0 to Reset clears the record and
// tells the record's observers. Only the group "counters" (Name and the counts)
// is stored; AvgTime and Reset are not.
class NMaterialCounter : public NObserver, public NObservable
{
public:
    explicit NMaterialCounter(std::string name);
    ~NMaterialCounter() override;

    NMaterialCounter(const NMaterialCounter&) = delete;
    NMaterialCounter& operator=(const NMaterialCounter&) = delete;

    void UpdateObserver(NObservable* subject, void* data) override;
    // AvgTime := TotalTime / FullCount, or 0 while either is 0. Callers that
    // change the two call it.
    void UpdateAverageTime();

    NUIStringParam Name;
    NUIIntParam StopCount;
    NUIIntParam RecutCount;
    NUIIntParam FullCount;
    NUIDoubleParam TotalTime;
    NUIDoubleParam AvgTime;
    NUIIntParam Reset;
    NUtils::NParamGroup mGroup;
    // Set by a caller while a cycle with this material is under way; the reset
    // state adds a stop when it finds it set, then puts both back.
    int mPending;
    int mPendingId;
};
