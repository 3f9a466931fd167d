#pragma once

#include "NParamGroup.h"
#include "NWLanguage.h"

class NBlockingPreferences;
class NCommPreferences;
class NGraphicalPreferences;
class NJobStoragePreferences;
class NUserPreferences;

// The root of the operator preferences. The five preference groups are separate
// groups with files of their own, reached through the members; the root group
// itself holds nothing ("preferences.xml" is an empty "root").
class NPreferences : public NUtils::NParamGroup, public NUtils::NWLanguage
{
public:
    // Builds the groups (all but the user group, which the machine adds), starts
    // the job history thread and loads the groups' files.
    NPreferences();
    // Destroys the groups it built; the user group belongs to whoever built it.
    ~NPreferences() override;

    NPreferences(const NPreferences&) = delete;
    NPreferences& operator=(const NPreferences&) = delete;

    NUserPreferences* mUserPreferences;
    NBlockingPreferences* mBlockingPreferences;
    NGraphicalPreferences* mGraphicalPreferences;
    NJobStoragePreferences* mJobStoragePreferences;
    NCommPreferences* mCommPreferences;
};
