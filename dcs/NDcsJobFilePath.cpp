#include "NDcsJobFilePath.h"

#include <filesystem>
#include <system_error>

#include "NLog.h"
#include "NPathText.h"
#include "NWClassID.h"
#include "NWException.h"
#include "NWStringID.h"
#include "NWStringVar.h"

NDcsJobFilePath_Language::NDcsJobFilePath_Language() : NWLanguageDefinition("NDcs", "NDcsJobFilePath") {}

void NDcsJobFilePath_Language::DefineText()
{
    SetText("ERR_INVALID_JOB_NAME",
            "The job name %NAME% is not allowed: use at most 32 letters, digits, '-', '_' or '.', "
            "not starting with '.'.");
    SetText("ERR_PATH_OUTSIDE_FOLDER", "The job file %NAME% lies outside its folder.");
}

namespace
{
// As many links as the system follows in one path.
const int MAX_LINKS = 40;

NUtils::NWException Refusal(const char* id, const std::string& name)
{
    NDcsJobFilePath_Language texts;
    texts.LoadText();
    static const NUtils::NWClassID owner("NDcs", "NDcsJobFilePath");
    // The name comes from outside: control bytes must not reach logs or the panel.
    return NUtils::NWException(NUtils::NWStringID(&owner, id),
                               NUtils::NWStringVar("NAME", NLog::GetCStyleSafeString(name)));
}

bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}
} // namespace

bool NDcsJobFilePath::IsValidName(const std::string& name)
{
    if (name.empty() || name.size() > MAX_NAME_LENGTH || name[0] == '.')
        return false;
    for (const char c : name)
    {
        if (!IsNameCharacter(c))
            return false;
    }
    return true;
}

void NDcsJobFilePath::CheckName(const std::string& name)
{
    if (!IsValidName(name))
        throw Refusal("ERR_INVALID_JOB_NAME", name);
}

std::string NDcsJobFilePath::Resolve(const std::string& folder, const std::string& name, const std::string& suffix)
{
    CheckName(name);
    const std::string folderPath = NToForwardSlashes(folder);
    const std::string path = (folderPath.empty() ? std::string(".") : folderPath) + "/" + name + suffix;
    // A link inside the folder could still lead elsewhere.
    std::error_code error;
    std::filesystem::path resolvedFolder = std::filesystem::weakly_canonical(
        folderPath.empty() ? std::filesystem::path(".") : std::filesystem::path(folderPath), error);
    if (error)
        throw Refusal("ERR_PATH_OUTSIDE_FOLDER", path);
    // A folder named with a trailing slash resolves with an empty last element.
    if (!resolvedFolder.has_filename())
        resolvedFolder = resolvedFolder.parent_path();
    // Links are followed by hand: one whose target does not exist yet would be
    // taken as a plain new file, and writing to it would create the target.
    std::filesystem::path target = path;
    for (int links = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(target, error)); ++links)
    {
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error || links == MAX_LINKS)
            throw Refusal("ERR_PATH_OUTSIDE_FOLDER", path);
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    const std::filesystem::path resolvedFile = std::filesystem::weakly_canonical(target, error);
    if (error || resolvedFile.parent_path() != resolvedFolder)
        throw Refusal("ERR_PATH_OUTSIDE_FOLDER", path);
    return path;
}

bool NDcsJobFilePath::HasParentComponent(const std::string& path)
{
    const std::string text = NToForwardSlashes(path);
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t slash = text.find('/', start);
        const std::size_t end = slash == std::string::npos ? text.size() : slash;
        if (text.compare(start, end - start, "..") == 0)
            return true;
        if (slash == std::string::npos)
            return false;
        start = slash + 1;
    }
}
