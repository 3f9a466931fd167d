#pragma once

#include <cstdint>
#include <string>

// Address of settings in the periodic setup store: a file name, ":/", then zero or
// more folder names each followed by "/" (the last "/" may be left out), for
// example "machine.xml:/hardware/" or "camera.xml:/".
class NSetupAddress
{
public:
    explicit NSetupAddress(std::string address);
    virtual ~NSetupAddress();

    // The text before the first ":/"; the whole text when it holds none.
    std::string GetFileName() const;
    // The number of folder names after ":/"; 0 without ":/".
    uint32_t GetNumberOfFolder();
    // The i-th folder name (the text after the i-th "/", counted from the second
    // character on, up to the next "/"); "(none)" when there is no i-th "/".
    std::string GetFolder(unsigned int i);

private:
    std::string mAddress;
};
