#include "NWLanguageDefinition.h"

#include <stdexcept>
#include <utility>

#include "NWTranslator.h"

namespace NUtils
{

NWLanguageDefinition::NWLanguageDefinition(std::string module, std::string className)
    : mModule(std::move(module)), mClassName(std::move(className))
{
}

void NWLanguageDefinition::SetText(const char* id, const char* englishText)
{
    const NWClassID owner(mModule, mClassName);
    const NWStringID stringId(&owner, id);
    if (englishText == nullptr)
        throw std::invalid_argument("NWLanguageDefinition: null text for " + stringId.ToString());
    NWTranslator* translator = NWTranslator::GetTranslator();
    std::lock_guard<std::recursive_mutex> lock(translator->GetLock());
    NWTranslatorClassMap& module = translator->mLanguage[NWTranslator::LANG_EN][mModule];
    module.mLoaded = true;
    module.mClasses[mClassName][stringId.GetId()].SetText(englishText);
}

void NWLanguageDefinition::LoadText()
{
    NWTranslator* translator = NWTranslator::GetTranslator();
    std::lock_guard<std::recursive_mutex> lock(translator->GetLock());
    NWTranslatorClassMap& module = translator->mLanguage[NWTranslator::LANG_EN][mModule];
    module.mLoaded = true;
    // An id looked up before the table was loaded leaves an entry without text behind;
    // that must not keep the class's real texts from being defined.
    for (const auto& text : module.mClasses[mClassName])
    {
        if (text.second.GetText() != NWString::NO_TEXT)
            return;
    }
    DefineText();
}

} // namespace NUtils
