#pragma once

#include "NDcsDatabase.h"

// The frame store "Frames": a merge takes every stored record.
class NDcsFrameDatabase : public NDcsDatabase
{
public:
    NDcsFrameDatabase(const std::string& folder, unsigned fileLimit, std::string extension);
    ~NDcsFrameDatabase() override;
    void DefineRecordsToStore();
};
