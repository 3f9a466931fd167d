#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "NWString.h"
#include "NWStringID.h"
#include "NWStringIdVar.h"

namespace NUtils
{

// The texts of one class in one language, by id text.
typedef std::map<std::string, NWString> NWTranslatorTextMap;

// The texts of one module in one language.
struct NWTranslatorClassMap
{
    std::map<std::string, NWTranslatorTextMap> mClasses;
    // Set once the module's translation file was read for the language (for English at the
    // first registration or lookup, as English needs no file).
    bool mLoaded = false;
};

// Holds all texts per language. Table 0 holds the English texts the text tables register,
// tables 1 to 9 the translations read from "lang/<module>.<id>.xliff".
//
// All operations take the translator's lock, so texts may be registered and looked up from
// any thread. Code that walks the tables directly holds GetLock() while doing so.
class NWTranslator
{
public:
    // Every int is a value of the type: a damaged language setting read into it is
    // well defined and looked up as English.
    enum LANG : int
    {
        LANG_EN = 0,
        LANG_FR,
        LANG_DE,
        LANG_IT,
        LANG_ES,
        LANG_PT,
        LANG_ZH,
        LANG_KO,
        LANG_EL,
        LANG_JP,
        LANG_COUNT
    };

    static NWTranslator* GetTranslator();

    virtual ~NWTranslator();

    // The text of an id in a language, never failing:
    // - an untranslated id gives "#" + the English text + "#";
    // - an id without English text gives "MSG_ID#module_class_id" (in English).
    // A language outside the table is looked up as English.
    NWString GetText(const NWStringID& id, LANG language);
    // The same with the placeholders replaced, normalised.
    NWString GetText(const NWStringIdVar& idVar, LANG language);

    // Reads the translations of a module for a language from its XLIFF file, once per run;
    // texts registered later in English stay untranslated in that language.
    void Load(const std::string& module, LANG language);

    std::recursive_mutex& GetLock() { return mLock; }

    // Module name -> texts, one table per language.
    std::map<std::string, NWTranslatorClassMap> mLanguage[LANG_COUNT];
    // Display names of the languages, for the language selection.
    std::map<LANG, NWString> mLanguageName;

    // Created by the first GetTranslator() and kept for the whole run, so that objects
    // destroyed late at process exit can still look up texts.
    static NWTranslator* mInstance;
    // The operator's language. Code that needs a text in another language (English for
    // logs) asks for that language explicitly instead of switching this one.
    static std::atomic<LANG> mCurrentLanguage;
    // Language ids as used in file names; plain constants so that code running before main
    // can use them.
    static const char* const mLanguageID[LANG_COUNT];

private:
    NWTranslator();
    NWTranslatorClassMap& ModuleEntry(LANG language, const std::string& module);
    static LANG Checked(LANG language);

    std::recursive_mutex mLock;
};

} // namespace NUtils
