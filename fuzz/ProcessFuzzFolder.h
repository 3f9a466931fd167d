#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "NSetupSystem.h"

// The process-data loaders read fixed paths below the working folder: each
// target works in a private temporary folder with the "setup" layout of the
// machine, and hands the input to a loader as one file of it.
namespace ProcessFuzz
{

inline void EnterWorkingFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vqx-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    std::filesystem::current_path(pattern);
    for (const char* folder :
         {"logs", "setup/process", "setup/toolstore", "setup/ChuckStore", "defaults/process", "defaults/toolCatalog"})
        std::filesystem::create_directories(folder);
    NSetupSystem::mSetupSys.mRootFolder = "./setup/";
}

inline void WriteInput(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The ".tmp" copy a save leaves behind would be read instead of the next input.
inline void RemoveTemporaryCopy(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path + ".tmp", ignored);
}

} // namespace ProcessFuzz
