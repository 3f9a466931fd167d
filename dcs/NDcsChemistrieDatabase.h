#pragma once

#include "NDcsDatabase.h"

// The clip-on store "Chemistrie"; its owner fills the label set.
class NDcsChemistrieDatabase : public NDcsDatabase
{
public:
    NDcsChemistrieDatabase(const std::string& folder, unsigned fileLimit, std::string extension);
    ~NDcsChemistrieDatabase() override;
};
