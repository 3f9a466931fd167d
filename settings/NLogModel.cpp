/*
 * Scans a folder once, in the constructor, and keeps the paths that contain one of a fixed set of
 * log names.
 */
#include "NLogModel.h"

#include <filesystem>

#include "NFolder.h"
#include "NWClassID.h"

namespace
{
const char* const kCategoryFiles[] = {"automation.log", "calibration.log", "comm.log", "cycle.log",
                                      "dcs.log",        "init.log",        "io.log",   "machine.log",
                                      "sys.log",        "tools.log",       "tpl.log",  "ui.log"};
}

NLogModel::NLogModel(const std::string& folder) : NWLanguage(NUtils::NWClassID("VQX", "NLogModel"))
{
    NFolder logs(folder);
    try
    {
        logs.ScanForFiles();
    }
    catch (const std::filesystem::filesystem_error&)
    {
        // The object is still fully built, just with an empty list.
        return;
    }
    for (const std::string& file : logs.GetScannedFiles())
    {
        for (const char* name : kCategoryFiles)
        {
            if (file.find(name) != std::string::npos)
            {
                mLogFiles.push_back(file);
                // Without this, a path containing two of the names would be listed twice.
                break;
            }
        }
    }
}

NLogModel::~NLogModel() = default;
