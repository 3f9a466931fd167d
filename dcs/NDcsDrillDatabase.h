#pragma once

#include "NDcsDatabase.h"

// The drill store "Drill": a merge takes the drill records only.
class NDcsDrillDatabase : public NDcsDatabase
{
public:
    NDcsDrillDatabase(const std::string& folder, unsigned fileLimit, std::string extension);
    ~NDcsDrillDatabase() override;
    void DefineRecordsToStore();
};
