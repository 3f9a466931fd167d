#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "NLogSource.h"

class NDoubleParam;

// One folder of the file system: makes sure it exists, lists its files (with
// their ages) and sub-folders, finds the newest file, empties the folder and
// copies it recursively. Backslashes in paths become slashes.
//
// File system failures while listing, creating or inspecting paths are raised
// as std::filesystem::filesystem_error (ClearFolder alone ignores them).
class NFolder
{
public:
    // A folder object without a path (path and name empty); it clears nothing.
    NFolder();
    // Logs whether the path is a folder and creates it (with missing parents)
    // when nothing is there; raises when something else is in the way.
    NFolder(std::string path);
    virtual ~NFolder();

    // Regular files directly in the folder (links count as what they point to),
    // as full paths in listing order, with their ages in whole seconds.
    void ScanForFiles();
    // Sub-folders directly in the folder (links followed), full paths.
    void ScanForFolders();

    // Scans, then gives the files in listing order, or youngest first (equal
    // ages in ascending path order) when youngestFirst is set.
    std::vector<std::string> GetFileList(bool youngestFirst);
    // Scans, then gives the youngest file whose full path contains `contains`
    // and ends with `ending` (an empty text imposes no condition); equal ages
    // go to the smaller path. Empty when no file matches.
    std::string GetNewestFile(std::string contains, std::string ending);
    // The name (after the last "/") of the file at the index of the last scan.
    // Throws std::out_of_range for an index past the list.
    std::string GetFileName(unsigned int index) const;

    // Removes the folder with everything below it and creates it again, empty.
    // Failures are ignored.
    void ClearFolder();

    // Copies this folder's tree into `destination` (created when missing) and
    // gives the source paths of the copied files: those of the sub-folders
    // first, then this folder's own. A file is copied when `filter` contains
    // "*" or its lower-cased name contains `filter`. Only regular files and
    // folders are copied: symbolic links are neither followed nor copied, on
    // either side (a link in the destination is not written through). A file
    // counts as copied only when it was opened and written in full; a partly
    // written copy is removed. `progress` (may be null) moves from 0 towards 100 by this
    // folder's file count and never reaches 100 here.
    // With `recursive` false the sub-folders are left out; with `overwrite`
    // false a file already present in the destination is left as it is.
    // The destination must lie outside this folder's tree.
    std::vector<std::string> CopyToAndReturnList(std::string destination, bool recursive, std::string filter,
                                                 NDoubleParam* progress, bool overwrite);

    const std::string& GetPath() const;
    const std::string& GetName() const;
    // Results of the last scans.
    const std::vector<std::string>& GetScannedFiles() const;
    const std::vector<std::string>& GetScannedFolders() const;
    const std::map<std::string, int64_t>& GetFileAges() const;

    // The working folder with forward slashes and no trailing slash ("/" for the root).
    static std::string GetCurrentWorkingDirectory();
    // Creates the folder and its missing parents; an existing folder is no error.
    static void CreateFolder(std::string path);
    // Appends "/" unless the text already ends with one; "" gives "/".
    static std::string AddSlash(std::string text);
    // Drops one trailing "/" or backslash.
    static std::string RemoveSlash(std::string text);

protected:
    std::string mPath;
    std::string mName;
    NLogSource mLogSource;
    std::vector<std::string> mFileList;
    std::vector<std::string> mFolderList;
    std::map<std::string, int64_t> mFileAges;

private:
    // Lists the entries of the folder; links are taken for their targets when
    // followLinks is set and skipped otherwise.
    void ScanFiles(bool followLinks);
    void ScanFolders(bool followLinks);
    // Writes the content to the path, refusing to write through a link.
    bool WriteCopy(const std::string& path, const std::string& content, bool overwrite);
};
