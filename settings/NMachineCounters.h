#pragma once

#include <string>
#include <vector>

#include "NSetupAddress.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NPartCounter;

// Texts of the machine counters.
class NMachineCounters_Language : public NUtils::NWLanguageDefinition
{
public:
    NMachineCounters_Language();
    void DefineText() override;
};

// The machine counters, kept in "machine.counters.xml" of the periodic store:
// one folder per counter inside the folder "counters".
class NMachineCounters : public NUtils::NWLanguage
{
public:
    NMachineCounters();
    // Takes the counters' parameters out of the store and destroys the counters.
    ~NMachineCounters() override;

    NMachineCounters(const NMachineCounters&) = delete;
    NMachineCounters& operator=(const NMachineCounters&) = delete;

    // Appends a counter and registers its parameters under
    // "machine.counters.xml:/counters/<name>/"; the file is not read.
    void AddCounter(std::string name, bool hidden, int life);
    // The first counter of that name; throws NUtils::NWException
    // "ERR_UNKNOWN_COUNTER" when there is none.
    NPartCounter* GetCounter(const std::string& name);

    std::vector<NPartCounter*> mCounters;
    NSetupAddress mAddress;
};
