#include "NCommPreferences.h"

#include "NSetupSystem.h"
#include "NWClassID.h"

NCommPreferences::NCommPreferences()
    : NParamGroup("root", nullptr, 0), NWLanguage(NUtils::NWClassID("VQX", "NCommPreferences"))
{
    mDisplayLabel = "Comm Preferences";
}

NCommPreferences::~NCommPreferences()
{
    NSetupSystem::RemoveParamGroup("commPreferences.xml");
}
