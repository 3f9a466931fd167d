/*
 * Keeps the two text tables as plain pointers and derives the relative path of a module's
 * translation file.
 */
#include "NXLiffFile.h"

#include <filesystem>
#include <system_error>

namespace NUtils
{

NXLiffFile::NXLiffFile(const std::string& module, NWTranslatorClassMap* source, const std::string& sourceLanguage,
                       NWTranslatorClassMap* target, const std::string& targetLanguage)
    : mModule(module), mSource(source), mSourceLanguage(sourceLanguage), mTarget(target),
      mTargetLanguage(targetLanguage)
{
    // Taking an error code keeps a file system error from throwing.
    std::error_code ignored;
    std::filesystem::create_directories("lang", ignored);
}

std::string NXLiffFile::GetFileName() const
{
    return "lang/" + mModule + "." + mTargetLanguage + ".xliff";
}

} // namespace NUtils
