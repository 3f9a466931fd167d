// A backup archive, as it may come from a stick, restored into a working folder; and
// the same bytes as an update bundle whose entry names are checked.
#include <filesystem>
#include <stdexcept>

#include "FuzzInput.h"
#include "NRestore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnterScratchFolder();
    static const bool folders = [] {
        for (const char* folder : {"setup", "setup/process", "logs", "jobs", "frames"})
            std::filesystem::create_directories(folder);
        return true;
    }();
    (void)folders;
    const std::string path = InputAsFile(data, size);
    (void)NRestore::EntriesStayInside(path);
    NRestore restore;
    try
    {
        restore.RestoreBackup(0, path, "", false, false);
    }
    catch (const std::runtime_error&)
    {
        // Not an archive: refused as a whole.
    }
    return 0;
}
