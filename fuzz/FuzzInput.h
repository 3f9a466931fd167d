#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Targets whose code reads and writes files below the working folder run in a
// private temporary folder, entered once per process.
inline void EnterScratchFolder()
{
    static const bool entered = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::filesystem::current_path(pattern);
        return true;
    }();
    (void)entered;
}

// The input as a file of the scratch folder, for code that only reads paths.
inline std::string InputAsFile(const uint8_t* data, size_t size)
{
    const std::string path = "fuzz-input";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return (std::filesystem::current_path() / path).string();
}
