#pragma once

#include <string>
#include <vector>

#include "NIntParam.h"

class NDoubleParam;
class NStringParam;

// Program-wide name kept for the restore of backups; empty before main runs.
extern std::string gName;

// Writes the machine's data into one dated zip archive and prunes the backup
// folder: the setup, process and tool store files, the logs and error history,
// the temporary folder, the exported jobs and the frames. Entries are named by
// their path relative to the working folder, which is also how they are read.
class NBackup
{
public:
    // The serial number names the archives and may be null.
    explicit NBackup(NStringParam* serialNumber);
    ~NBackup();

    NBackup(const NBackup&) = delete;
    NBackup& operator=(const NBackup&) = delete;

    // Writes one archive into folder (which ends with "/"), then prunes "backups".
    // The number and the second text do not change the result; progress may be
    // null, else it reaches 100 once the archive is written. Throws
    // std::runtime_error ("Failed to open output file" and the path) when the
    // archive cannot be created or written; nothing is pruned then and no archive
    // is left under its name.
    void Execute(unsigned int, std::string folder, std::string, NDoubleParam* progress);
    // Appends every regular file directly in folder whose path contains pattern
    // (every file for "*"). A missing folder adds nothing.
    void AddFolder(std::string folder, std::string pattern);
    // AddFolder with "*", then the same for each sub-folder, depth first.
    void AddSubFolder(std::string folder);
    // Keeps the newest backup and at most two more of the current day, and at
    // most 19 files in all, in "backups" below the working folder.
    void LimitNumOfBackups();

    // The archive path of the last run.
    std::string GetLastArchive() const;

    NIntParam NumFilesToZip;
    NIntParam NumFilesZipped;

private:
    std::string ArchivePath(const std::string& folder) const;
    void WriteArchive(const std::string& path, NDoubleParam* progress);

    NStringParam* mSerialNumber;
    std::vector<std::string> mFileList;
    std::string mLastArchive;
};
