#pragma once

#include <string>

#include "NParamGroup.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"

// One machine counter: its count, its life in counts and the fraction of the
// life from which the counters page highlights it.
class NPartCounter
{
public:
    NPartCounter(std::string name, bool hidden, int life);
    virtual ~NPartCounter();

    NPartCounter(const NPartCounter&) = delete;
    NPartCounter& operator=(const NPartCounter&) = delete;

    std::string mName;
    // Named after the counter, holding the three parameters.
    NUtils::NParamGroup mGroup;
    NUIIntParam counter;
    // A life above the parameter's maximum is held as not valid and reads as
    // itself, its default, until a value in range is entered or loaded.
    NUIIntParam life;
    NUIDoubleParam warning;
    // Left out of the machine counter table.
    bool mHidden;
};
