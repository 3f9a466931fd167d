#pragma once

#include <cstddef>
#include <string>

#include "NWLanguageDefinition.h"

// Texts of the job file path check.
class NDcsJobFilePath_Language : public NUtils::NWLanguageDefinition
{
public:
    NDcsJobFilePath_Language();
    void DefineText() override;
};

// Job numbers and names reach file paths from the lab host, edgers, tracers, the
// barcode reader and the panel. Every such name goes through this check before it
// becomes part of a path, so that none can reach a file outside its folder.
class NDcsJobFilePath
{
public:
    static constexpr std::size_t MAX_NAME_LENGTH = 32;

    // 1 to 32 letters, digits, '-', '_' and '.', not starting with '.'.
    static bool IsValidName(const std::string& name);
    // Throws NUtils::NWException "ERR_INVALID_JOB_NAME" (variable NAME) unless
    // IsValidName: also for a number that goes into a request to the host.
    static void CheckName(const std::string& name);

    // folder + "/" + name + suffix, once the name passed IsValidName and the path,
    // with links resolved, still lies directly in the folder. Throws
    // NUtils::NWException "ERR_INVALID_JOB_NAME" or "ERR_PATH_OUTSIDE_FOLDER"
    // (variable NAME) otherwise. The suffix comes from the program (".job").
    static std::string Resolve(const std::string& folder, const std::string& name,
                               const std::string& suffix = std::string());

    // True when a component of the path ('\' counting as '/') is "..".
    static bool HasParentComponent(const std::string& path);
};
