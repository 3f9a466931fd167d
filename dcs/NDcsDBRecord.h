#pragma once

#include <string>

// The key of one stored frame.
struct NDcsDBRecord
{
    std::string mManufacturer;
    std::string mModel;
    std::string mEyeSize;
    // Always empty in this system.
    std::string mExtra;
};
