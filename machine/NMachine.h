#pragma once

#include "NParamGroup.h"

class NBlockerLanguage;
class NCounters;
class NPreferences;

// The machine object: owns the machine's settings, language, preferences and
// counters. Parts, process data and job stores join it as they are built.
class NMachine
{
public:
    // Builds, in this order, the setup folder, the language list, the
    // preferences with their groups and the counters, and loads their files.
    explicit NMachine(bool);
    virtual ~NMachine();

    NMachine(const NMachine&) = delete;
    NMachine& operator=(const NMachine&) = delete;

    NBlockerLanguage* mLanguage;
    NPreferences* mPreferences;
    // The preference groups as children: root, job storage, communication,
    // blocking, user, graphical.
    NUtils::NParamGroup mPreferenceGroups;
    NCounters* mCounters;
    // True once the setup and the process data have loaded without error.
    bool mSetupValid;
};
