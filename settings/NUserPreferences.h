#pragma once

#include "NParamGroup.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIListParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Texts of the user preferences.
class NUserPreferences_Language : public NUtils::NWLanguageDefinition
{
public:
    NUserPreferences_Language();
    void DefineText() override;
};

// How the panel behaves; saved as a whole in "userpreferences.xml". Its first
// entry is the machine's own language list, so the chosen language is kept in
// this file too.
class NUserPreferences : public NUtils::NParamGroup, public NUtils::NWLanguage
{
public:
    // The language list stays the machine's; the group relabels and lists it.
    explicit NUserPreferences(NUIListParam* language);
    // Forgets the group's file in the setup store and stops observing the list.
    ~NUserPreferences() override;

    NUIListParam* mLanguage;
    NUIBoolParam EyeToggle;
    NUIBoolParam LeftEyeRefresh;
    NUIBoolParam UseSound;
    NUIBoolParam NumericalKeyPad;
    NUIBoolParam StripLeadingZeroes;
    NUIBoolParam SaveJobData;
    NUIBoolParam ShowHalfEyeMsg;
    NUIDoubleParam HalfEyeRadius;
    NUIBoolParam ShowDetailsDefault;
};
