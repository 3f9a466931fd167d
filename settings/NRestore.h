#pragma once

#include <cstdint>
#include <string>

#include "NIntParam.h"
#include "NStringParam.h"

// Unpacks a backup archive into the working folder: the setup, log, job and
// frame files. Counters, the tool store, the CSV logs and the temporary folder
// are left as they are. Archives may come from a stick, so an entry is only ever
// written as a regular file below the working folder: absolute names, ".."
// parts, names that resolve elsewhere and link entries are refused and logged.
class NRestore
{
public:
    NRestore();
    ~NRestore();

    NRestore(const NRestore&) = delete;
    NRestore& operator=(const NRestore&) = delete;

    // Stops both setup stores for the rest of the run (so that neither writes over
    // a restored file), then restores from the archive; only the path matters.
    // Throws std::runtime_error when the archive cannot be opened, a missing one
    // included.
    void RestoreBackup(unsigned int, std::string archive, std::string, bool, bool);

    // True when every entry of the archive unpacks below the folder it is unpacked
    // into, by the same name rules as a restore: no absolute names, no ".." parts
    // (backslashes count as folder separators) and no link entries. False also
    // when the archive cannot be opened. For archives that another tool unpacks.
    static bool EntriesStayInside(const std::string& archive);

    NIntParam TotalRestoreFiles;
    NIntParam NumFilesRestored;
    NStringParam FileProcessed;

private:
    static void StopSetupStores();
    // Writes one entry that passed the name rules; a failure is logged and leaves
    // the file as it was.
    void WriteEntry(struct zip* archive, uint64_t index, const std::string& name);
};
