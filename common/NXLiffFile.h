#pragma once

#include <string>

#include "NWTranslator.h"

namespace NUtils
{

// Describes the translation file of one module and target language.
class NXLiffFile
{
public:
    // Creates the folder "lang" (with missing parents) below the working folder; a failure
    // there shows later as a file that cannot be read or written.
    NXLiffFile(const std::string& module, NWTranslatorClassMap* source, const std::string& sourceLanguage,
               NWTranslatorClassMap* target, const std::string& targetLanguage);

    // "lang/" + module + "." + target language + ".xliff".
    std::string GetFileName() const;

    const std::string& GetModule() const { return mModule; }
    NWTranslatorClassMap* GetSource() const { return mSource; }
    const std::string& GetSourceLanguage() const { return mSourceLanguage; }
    NWTranslatorClassMap* GetTarget() const { return mTarget; }
    const std::string& GetTargetLanguage() const { return mTargetLanguage; }

private:
    std::string mModule;
    NWTranslatorClassMap* mSource;
    std::string mSourceLanguage;
    NWTranslatorClassMap* mTarget;
    std::string mTargetLanguage;
};

} // namespace NUtils
