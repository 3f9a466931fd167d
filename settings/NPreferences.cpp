/*
 * Builds four of the preference groups, registers three of them with the setup store under a file
 * name each and loads those files at once.
 */
#include "NPreferences.h"

#include "NBlockingPreferences.h"
#include "NCommPreferences.h"
#include "NGraphicalPreferences.h"
#include "NJobStoragePreferences.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NWClassID.h"

NPreferences::NPreferences()
    : NParamGroup("root", nullptr, 0), NWLanguage(NUtils::NWClassID("VQX", "NPreferences")), mUserPreferences(nullptr),
      mBlockingPreferences(nullptr), mGraphicalPreferences(nullptr), mJobStoragePreferences(nullptr),
      mCommPreferences(nullptr)
{
    mDisplayLabel = "Cycle";
    mBlockingPreferences = new NBlockingPreferences(nullptr);
    mJobStoragePreferences = new NJobStoragePreferences(nullptr);
    mJobStoragePreferences->Resume();
    mGraphicalPreferences = new NGraphicalPreferences();
    mCommPreferences = new NCommPreferences();

    // A load names only the file, so each group has to be registered under that name first.
    NSetupSystem::AddParamGroup("jobhistorypreferences.xml", mJobStoragePreferences);
    NSetupFileCheck::LoadParamGroup("jobhistorypreferences.xml");
    NSetupSystem::AddParamGroup("blockingpreferences.xml", mBlockingPreferences);
    NSetupFileCheck::LoadParamGroup("blockingpreferences.xml");
    NSetupSystem::AddParamGroup("graphicalpreferences.xml", mGraphicalPreferences);
    // The second argument is the mend function, tried on the file's text before the normal load.
    NSetupFileCheck::LoadParamGroup("graphicalpreferences.xml", NGraphicalPreferences::NameTimeoutElement);
}

NPreferences::~NPreferences()
{
    // Deletes in the reverse order of construction; mUserPreferences is left alone because it is
    // owned elsewhere.
    delete mCommPreferences;
    delete mGraphicalPreferences;
    delete mJobStoragePreferences;
    delete mBlockingPreferences;
}
