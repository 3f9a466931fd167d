#pragma once

#include <string>

#include "NSetupGroup.h"

class NSetupAddress;

// The root folder ("root") of one file of the periodic setup store.
class NSetupFile : public NSetupGroup
{
public:
    explicit NSetupFile(std::string fileName);
    ~NSetupFile() override;

    // Reads the whole file at path into the registered parameters.
    void Read(const std::string& path);
    // The folder the address names, walking from this root folder; missing folders
    // are created and appended (their owner destroys them). Names compare exactly;
    // of several same-named folders the first is taken.
    NSetupGroup* GetFolder(NSetupAddress* address);

    std::string GetFileName() const;

private:
    std::string mFileName;
};
