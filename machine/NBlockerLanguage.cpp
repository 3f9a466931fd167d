/*
 * Fills the list from which the operator's language is chosen. AddLanguage pairs the translator's
 * name for a language with a flag picture and appends both as an item whose id is the language
 * code.
 */
#include "NBlockerLanguage.h"

#include <mutex>

#include "NListItem.h"

namespace
{
// A language without a case here gets an empty path, and is still added to the list.
const char* Flag(NUtils::NWTranslator::LANG language)
{
    switch (language)
    {
    case NUtils::NWTranslator::LANG_EN:
        return "file://icons//EnglishFlag.svg";
    case NUtils::NWTranslator::LANG_FR:
        return "file://icons//FrenchFlag.svg";
    case NUtils::NWTranslator::LANG_DE:
        return "file://icons//GermanFlag.svg";
    case NUtils::NWTranslator::LANG_IT:
        return "file://icons//ItalianFlag.svg";
    case NUtils::NWTranslator::LANG_ES:
        return "file://icons//SpanishFlag.svg";
    case NUtils::NWTranslator::LANG_PT:
        return "file://icons//PortugueseFlag.svg";
    case NUtils::NWTranslator::LANG_ZH:
        return "file://icons//ChineseFlag.svg";
    case NUtils::NWTranslator::LANG_JP:
        return "file://icons//JapaneseFlag.svg";
    default:
        return "";
    }
}
} // namespace

NBlockerLanguage::NBlockerLanguage() : mAddress("language.xml:/language/") {}

void NBlockerLanguage::AddLanguage(NUtils::NWTranslator::LANG language)
{
    NUtils::NWTranslator* translator = NUtils::NWTranslator::GetTranslator();
    std::string name;
    {
        // The lock covers only the reading of the name. The copy in the local string is used after
        // the braces have released it.
        std::lock_guard<std::recursive_mutex> lock(translator->GetLock());
        name = translator->mLanguageName[language].GetText();
    }
    mLanguages.AddItem(new NListItem(name, Flag(language), language, true, nullptr));
}
