/*
 * Uses "*" as its only label to store, and calls Stop before the base class is destroyed.
 */
#include "NDcsFrameDatabase.h"

NDcsFrameDatabase::NDcsFrameDatabase(const std::string& folder, unsigned fileLimit, std::string extension)
    : NDcsDatabase(folder, fileLimit, std::move(extension))
{
}

NDcsFrameDatabase::~NDcsFrameDatabase()
{
    Stop();
}

void NDcsFrameDatabase::DefineRecordsToStore()
{
    mLabels.clear();
    mLabels.insert("*");
}
