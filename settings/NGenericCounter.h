#pragma once

#include <string>

#include "NObserver.h"
#include "NUIIntParam.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"

// The counter of one lens type. Writing 0 to Reset clears the count.
class NGenericCounter : public NUtils::NWLanguage, public NObserver
{
public:
    explicit NGenericCounter(std::string name);
    ~NGenericCounter() override;

    NGenericCounter(const NGenericCounter&) = delete;
    NGenericCounter& operator=(const NGenericCounter&) = delete;

    void UpdateObserver(NObservable* subject, void* data) override;

    NUIStringParam Name;
    // Named after the counter with blanks as "_" and "Count" appended ("SVCount").
    NUIIntParam Count;
    NUIIntParam Reset;
};
