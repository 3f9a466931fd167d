#pragma once

#include <string>
#include <vector>

class NDynamicSetupFile;
class NLogSource;

// Rules the process-data loaders share for the files of their folders.
namespace NProcessFiles
{

// The part of the path after its last "/".
std::string FileName(const std::string& path);
// True when the first ".xml" in the text is its last four characters.
bool EndsWithOnlyXml(const std::string& text);
// True when the path marks a copy an operator made by hand ("- Copy").
bool IsCopy(const std::string& path);
// The regular files of the folder in listing order; the folder is created when
// missing. A file-system failure (the setup folder moved aside by a recovery,
// rights, a broken disk) is logged in "tools" and gives no files, so that the
// start-up goes on with empty data; scanned (when given) tells the two apart.
std::vector<std::string> ScanFolder(const std::string& folder, const NLogSource* log, bool* scanned = nullptr);
// True when the setup file (or its ".tmp" copy) is on disk but its last Load
// could not read it. Such a file is kept for inspection rather than replaced by
// what the loader could rebuild, so the loader neither saves it nor hands it to
// the save thread; a true answer is logged with the file's path.
bool IsUnreadable(const NDynamicSetupFile& file, const NLogSource* log);

} // namespace NProcessFiles
