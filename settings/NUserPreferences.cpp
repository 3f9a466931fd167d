/*
 * Builds the group of user preferences and ties it to its surroundings. The constructor loads the
 * texts, gives each parameter its default, name and translated label, and adds them to the group
 * last. The destructor cuts the two outside ties: the file's entry in the setup store and the
 * observer link to the language list. That list may be null, and the code checks for it before
 * each use.
 */
#include "NUserPreferences.h"

#include "NSetupSystem.h"
#include "NWClassID.h"

NUserPreferences_Language::NUserPreferences_Language() : NWLanguageDefinition("VQX", "NUserPreferences") {}

void NUserPreferences_Language::DefineText()
{
    SetText("UI_LANGUAGE", "UI Language");
    SetText("EYE_TOGGLE", "Eye Toggle");
    SetText("EYE_REFRESH", "Eye Refresh");
    SetText("SOUND", "Use Sound");
    SetText("NUMERICAL_KEYPAD", "Numerical Keypad");
    SetText("ZEROES", "Strip Leading Zeroes");
    SetText("SAVE_DATA", "Save Job Data");
    SetText("HALF_EYE_MSG", "Show Half-Eye Msg");
    SetText("HALF_EYE_RADIUS", "Half Eye Radius");
    SetText("SHOW_DETAILS", "Show Details by Default");
}

NUserPreferences::NUserPreferences(NUIListParam* language)
    : NParamGroup("root", nullptr, 0), NWLanguage(NUtils::NWClassID("VQX", "NUserPreferences")), mLanguage(language)
{
    // The texts have to be loaded before the first GetTranslatedText below.
    NUserPreferences_Language texts;
    texts.LoadText();
    mDisplayLabel = "User Preferences";

    // The table is walked twice, to initialise and to add, so its row order is also the order of
    // the switches in the group.
    const struct
    {
        NUIBoolParam* flag;
        bool value;
        const char* name;
        const char* text;
    } flags[] = {
        {&EyeToggle, false, "EyeToggle", "EYE_TOGGLE"},
        {&LeftEyeRefresh, false, "LeftEyeRefresh", "EYE_REFRESH"},
        {&UseSound, false, "UseSound", "SOUND"},
        {&NumericalKeyPad, true, "NumericalKeyPad", "NUMERICAL_KEYPAD"},
        {&StripLeadingZeroes, true, "StripLeadingZeroes", "ZEROES"},
        {&SaveJobData, true, "SaveJobData", "SAVE_DATA"},
        {&ShowHalfEyeMsg, false, "ShowHalfEyeMsg", "HALF_EYE_MSG"},
    };
    for (const auto& entry : flags)
    {
        entry.flag->Init(entry.value, entry.name);
        entry.flag->SetUILabel(GetTranslatedText(entry.text).GetText());
    }
    // Hidden, yet still added to the group below with the other flags.
    UseSound.SetVisible(false);
    HalfEyeRadius.Init(12.5, 0, 25, "HalfEyeRadius");
    HalfEyeRadius.SetUILabel(GetTranslatedText("HALF_EYE_RADIUS").GetText());
    ShowDetailsDefault.Init(false, "ShowDetailsDefault");
    ShowDetailsDefault.SetUILabel(GetTranslatedText("SHOW_DETAILS").GetText());

    // Without a language list the group simply starts with EyeToggle.
    if (mLanguage != nullptr)
    {
        mLanguage->SetUILabel(GetTranslatedText("UI_LANGUAGE").GetText());
        Add(mLanguage);
    }
    for (const auto& entry : flags)
        Add(entry.flag);
    Add(&HalfEyeRadius);
    Add(&ShowDetailsDefault);
}

NUserPreferences::~NUserPreferences()
{
    // The parameters are destroyed after this body ends, so the store must let go of the group
    // while they still exist.
    NSetupSystem::RemoveParamGroup("userpreferences.xml");
    // The language list outlives the group.
    if (mLanguage != nullptr)
        mLanguage->RemoveObserver(this);
}
