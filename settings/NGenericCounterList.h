#pragma once

#include <string>
#include <vector>

#include "NSetupAddress.h"
#include "NWLanguage.h"

class NGenericCounter;

// The lens-type counters, whose counts are kept in the folder "counters" of
// "generic.counters.xml" in the periodic store.
class NGenericCounterList : public NUtils::NWLanguage
{
public:
    NGenericCounterList();
    // Takes the counts out of the store and destroys the counters.
    ~NGenericCounterList() override;

    NGenericCounterList(const NGenericCounterList&) = delete;
    NGenericCounterList& operator=(const NGenericCounterList&) = delete;

    // Appends a counter and registers its count; the file is not read.
    void AddCounter(std::string name);

    std::vector<NGenericCounter*> mCounters;
    NSetupAddress mAddress;
};
