#include "NMachine.h"

#include <cstdio>

#include "NBlockerLanguage.h"
#include "NBlockingPreferences.h"
#include "NCommPreferences.h"
#include "NCounters.h"
#include "NFolder.h"
#include "NGraphicalPreferences.h"
#include "NJobStoragePreferences.h"
#include "NPreferences.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NUserPreferences.h"

NMachine::NMachine(bool)
    : mLanguage(new NBlockerLanguage()), mPreferences(nullptr), mPreferenceGroups("Preferences", nullptr, 0),
      mCounters(nullptr), mSetupValid(false)
{
    NFolder::CreateFolder("setup");
    NSetupSystem::mSetupSys.mRootFolder = "./setup/";

    using NUtils::NWTranslator;
    for (NWTranslator::LANG language : {NWTranslator::LANG_EN, NWTranslator::LANG_DE, NWTranslator::LANG_FR,
                                        NWTranslator::LANG_ES, NWTranslator::LANG_PT, NWTranslator::LANG_IT,
                                        NWTranslator::LANG_ZH, NWTranslator::LANG_JP})
        mLanguage->AddLanguage(language);
    mLanguage->mLanguages.SetName("current");
    mLanguage->mLanguages.SetUILabel("Language List");
    NSetupSystem::Add(&mLanguage->mAddress, &mLanguage->mLanguages);
    NSetupSystem::Load(&mLanguage->mAddress);
    NWTranslator::mCurrentLanguage = static_cast<NWTranslator::LANG>(mLanguage->mLanguages.GetId());
    NSetupSystem::Save(false);

    std::printf("NPreferences\n");
    mPreferences = new NPreferences();
    std::printf("add preferences to setup\n");
    NSetupSystem::AddParamGroup("preferences.xml", mPreferences);
    NSetupSystem::Save(true);
    NSetupFileCheck::LoadParamGroup("preferences.xml");

    mPreferences->mUserPreferences = new NUserPreferences(&mLanguage->mLanguages);
    NSetupSystem::AddParamGroup("userpreferences.xml", mPreferences->mUserPreferences);
    NSetupFileCheck::LoadParamGroup("userpreferences.xml");

    mPreferenceGroups.Add(mPreferences);
    mPreferenceGroups.Add(mPreferences->mJobStoragePreferences);
    mPreferenceGroups.Add(mPreferences->mCommPreferences);
    mPreferenceGroups.Add(mPreferences->mBlockingPreferences);
    mPreferenceGroups.Add(mPreferences->mUserPreferences);
    mPreferenceGroups.Add(mPreferences->mGraphicalPreferences);

    // Without process data the counters have neither tool store nor materials,
    // and the set-up does not count as valid.
    std::printf("Tool Store + Material Library\n");
    mCounters = new NCounters(nullptr, {});
    NSetupSystem::Save(true);
}

NMachine::~NMachine()
{
    delete mCounters;
    NSetupSystem::RemoveParamGroup("preferences.xml");
    delete mPreferences->mUserPreferences;
    delete mPreferences;
    NSetupSystem::Remove(&mLanguage->mAddress, &mLanguage->mLanguages);
    delete mLanguage;
}
