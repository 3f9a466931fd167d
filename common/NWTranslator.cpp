/*
 * Finds the text of a message id in tables ordered by language, module, class and id. English
 * comes from the registered text tables; another language is read from the module's XLIFF file at
 * its first lookup and paired with the English texts known then, so those have to be registered
 * before. GetText falls back from the translation to marked English and then to the id itself, and
 * fills in variables last. One recursive lock, mLock, covers loading and lookup.
 */
#include "NWTranslator.h"

#include <cstdio>
#include <cstring>

#include "NXLiffFile.h"
#include "XMLNode.h"

namespace NUtils
{

NWTranslator* NWTranslator::mInstance = nullptr;
std::atomic<NWTranslator::LANG> NWTranslator::mCurrentLanguage{NWTranslator::LANG_EN};
// Indexed by LANG, so the order has to follow the enum.
const char* const NWTranslator::mLanguageID[NWTranslator::LANG_COUNT] = {"en", "fr", "de", "it", "es",
                                                                         "pt", "zh", "ko", "el", "jp"};

namespace
{

std::string TextOf(const char* text)
{
    // A std::string can't be built from a null pointer; a missing attribute or text counts as
    // empty.
    return text != nullptr ? text : "";
}

bool Is(const char* value, const char* expected)
{
    return value != nullptr && std::strcmp(value, expected) == 0;
}

// The first child element of that name, read without the namespace prefix a namespace-aware
// tool puts on every element of the XLIFF namespace ("ns0:trans-unit"); with an id, the first
// such element whose attribute "id" has that value. Names and ids ignore ASCII case.
XMLNode Child(const XMLNode& parent, const char* name, const char* id = nullptr)
{
    for (int i = 0;; ++i)
    {
        const XMLNode child = parent.getChildNode(i);
        // An index past the last child gives an empty node, which ends the loop and tells the
        // caller that nothing matched.
        if (child.isEmpty())
            return child;
        const char* colon = std::strrchr(child.getName(), ':');
        if (!XMLNode::isSameName(colon != nullptr ? colon + 1 : child.getName(), name))
            continue;
        if (id == nullptr || XMLNode::isSameName(child.getAttribute("id"), id))
            return child;
    }
}

// Takes the translation of one id from its unit, when the unit is still about the current
// English text and a translator has finished it.
void ReadUnit(const XMLNode& unit, const NWString& english, NWString& target)
{
    const XMLNode source = Child(unit, "source");
    if (source.isEmpty() || english.GetText()[0] == '\0')
        return;
    // The stored English is already normalised, so the file's source is brought to the same form
    // before comparing. Once the English wording changes, the old translation no longer matches
    // and is left out.
    if (NWString::Normalize(TextOf(source.getText())) != english.GetText())
        return;
    const XMLNode translation = Child(unit, "target");
    if (translation.isEmpty())
        return;
    if (!Is(unit.getAttribute("approved"), "yes") && !Is(translation.getAttribute("state"), "translated"))
        return;
    if (target.GetText() == NWString::NO_TEXT)
        target.SetText(TextOf(translation.getText()));
}

void ReadXliff(const NXLiffFile& description)
{
    const XMLNode document = XMLNode::parseFile(description.GetFileName().c_str());
    if (document.isEmpty())
        return;
    const XMLNode file = Child(Child(document, "xliff"), "file");
    // One mismatch rejects the whole file; lookups then show the English texts between # marks.
    if (TextOf(file.getAttribute("source-language")) != description.GetSourceLanguage() ||
        TextOf(file.getAttribute("target-language")) != description.GetTargetLanguage() ||
        TextOf(file.getAttribute("product-name")) != description.GetModule())
    {
        std::printf("ERROR : The file doesn't contains expected data\n");
        std::printf("Project data:%s from:%s to:%s\n", description.GetModule().c_str(),
                    description.GetSourceLanguage().c_str(), description.GetTargetLanguage().c_str());
        std::fflush(stdout);
        return;
    }
    const XMLNode body = Child(file, "body");
    for (const auto& sourceClass : description.GetSource()->mClasses)
    {
        NWTranslatorTextMap& targetTexts = description.GetTarget()->mClasses[sourceClass.first];
        const XMLNode group = Child(body, "group", sourceClass.first.c_str());
        if (group.isEmpty())
            continue;
        for (const auto& text : sourceClass.second)
        {
            // Such an entry can come from a lookup of an unregistered id; there is no English to
            // check a translation against.
            if (text.second.GetText() == NWString::NO_TEXT)
                continue;
            const XMLNode unit = Child(group, "trans-unit", text.first.c_str());
            if (!unit.isEmpty())
                ReadUnit(unit, text.second, targetTexts[text.first]);
        }
    }
}

} // namespace

NWTranslator::NWTranslator()
{
    static const char* const names[LANG_COUNT] = {"English (US)", "Français", "Deutsch", "Italiano", "Español",
                                                  "Português",    "中國",     "Korean",  "ελληνικά", "日本語"};
    for (int i = 0; i < LANG_COUNT; ++i)
        mLanguageName[static_cast<LANG>(i)] = NWString(names[i]);
}

NWTranslator::~NWTranslator() = default;

NWTranslator* NWTranslator::GetTranslator()
{
    static std::once_flag created;
    // Concurrent first callers wait here until the one instance exists.
    std::call_once(created, [] { mInstance = new NWTranslator(); });
    return mInstance;
}

NWTranslator::LANG NWTranslator::Checked(LANG language)
{
    // An out-of-range value becomes English, which also keeps the index into mLanguageID within
    // bounds.
    return (language >= LANG_EN && language < LANG_COUNT) ? language : LANG_EN;
}

NWTranslatorClassMap& NWTranslator::ModuleEntry(LANG language, const std::string& module)
{
    return mLanguage[language][module];
}

NWString NWTranslator::GetText(const NWStringID& id, LANG language)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    language = Checked(language);
    if (!ModuleEntry(language, id.GetModule()).mLoaded)
        Load(id.GetModule(), language);
    // A copy, so the substitutes below never enter the table and a text registered later is still
    // found. The lookup itself creates a NO_TEXT entry for an unknown id.
    NWString result = ModuleEntry(language, id.GetModule()).mClasses[id.GetClassName()][id.GetId()];
    // The inner call takes mLock again, hence the recursive mutex. Without a French entry,
    // "Unknown error." is shown as "#Unknown error.#".
    if (language != LANG_EN && result.GetText() == NWString::NO_TEXT)
        result.SetText(std::string("#") + GetText(id, LANG_EN).GetText() + "#");
    if (std::strcmp(result.GetText(), NWString::NO_TEXT) == 0)
        result.SetText("MSG_ID#" + id.ToString());
    return result;
}

NWString NWTranslator::GetText(const NWStringIdVar& idVar, LANG language)
{
    NWString result;
    // Values go in after the fallback, so marked texts are filled too; SetText then turns line
    // feeds within the values into blanks.
    result.SetText(idVar.GetVariables().ReplaceVariables(GetText(idVar.GetId(), language).GetText()));
    return result;
}

void NWTranslator::Load(const std::string& module, LANG language)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    language = Checked(language);
    NWTranslatorClassMap& source = ModuleEntry(LANG_EN, module);
    NWTranslatorClassMap& target = ModuleEntry(language, module);
    if (language != LANG_EN)
        ReadXliff(NXLiffFile(module, &source, mLanguageID[LANG_EN], &target, mLanguageID[language]));
    // Set even when the file was absent or rejected, so that it isn't read again at each lookup.
    target.mLoaded = true;
}

} // namespace NUtils
