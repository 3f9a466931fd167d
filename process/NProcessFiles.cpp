/*
 * Path and file checks shared by the process-data loaders. The name tests look only at text, while
 * ScanFolder and IsUnreadable go to the disk and log their failures instead of throwing.
 */
#include "NProcessFiles.h"

#include <exception>

#include "NDynamicSetupFile.h"
#include "NFileReader.h"
#include "NFolder.h"
#include "NLog.h"
#include "NLogSource.h"

namespace NProcessFiles
{

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // For "setup/process/a.xml" the last slash is at 13, so the result starts at 14: "a.xml".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWithOnlyXml(const std::string& text)
{
    const std::size_t xml = text.find(".xml");
    // "a.xml" gives 1 + 4 = 5, its length; "a.xml.tmp" gives 5 against 9 and fails.
    return xml != std::string::npos && xml + 4 == text.size();
}

bool IsCopy(const std::string& path)
{
    // The whole path is searched, so a folder named this way marks every file in it.
    return path.find("- Copy") != std::string::npos;
}

std::vector<std::string> ScanFolder(const std::string& folder, const NLogSource* log, bool* scanned)
{
    if (scanned != nullptr)
        *scanned = false;
    try
    {
        NFolder files(folder);
        files.ScanForFiles();
        // Set only once the scan has returned, so an empty folder reports true and a failed scan
        // false.
        if (scanned != nullptr)
            *scanned = true;
        return files.GetScannedFiles();
    }
    catch (const std::exception& error)
    {
        NLog::Log(log, NLog::LOG_TOOLS, NLog::LOG_ERROR, "Unable to read folder <%s>: %s", folder.c_str(),
                  error.what());
    }
    return {};
}

bool IsUnreadable(const NDynamicSetupFile& file, const NLogSource* log)
{
    const std::string path = file.GetPath();
    // A file that is simply absent, with no ".tmp" either, is new rather than damaged.
    if (file.IsFileLoaded() ||
        (!NFileReader::FileExists(path.c_str()) && !NFileReader::FileExists((path + ".tmp").c_str())))
        return false;
    NLog::Log(log, NLog::LOG_TOOLS, NLog::LOG_ERROR,
              "File <%s> is damaged and could not be read; it is left as it is and changes are not saved",
              path.c_str());
    return true;
}

} // namespace NProcessFiles
