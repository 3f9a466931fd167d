#pragma once

#include <string>

class NSetupAddress;
class NSetupFile;

// Reader and writer of the files of the periodic setup store.
class NSetupParser
{
public:
    virtual ~NSetupParser() = default;

    // Applies the stored values of the folder that the address names, and of
    // everything below it, to the parameters registered there.
    virtual void Read(std::string path, NSetupFile* file, NSetupAddress* address) = 0;
    // Writes the whole file tree; false when the file could not be replaced.
    virtual bool Write(std::string path, NSetupFile* file) = 0;
};
