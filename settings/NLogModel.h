#pragma once

#include <string>
#include <vector>

#include "NWLanguage.h"

// The category log files found at start-up, for the log files page.
class NLogModel : public NUtils::NWLanguage
{
public:
    // Lists, in the order the folder scan gives them, the files of the folder
    // whose paths hold one of the category log names; rotated copies, the error
    // history and the start-up counter are left out. A missing or unreadable
    // folder gives an empty list.
    explicit NLogModel(const std::string& folder);
    ~NLogModel() override;

    std::vector<std::string> mLogFiles;
};
