#include "NDcsDrillDatabase.h"

NDcsDrillDatabase::NDcsDrillDatabase(const std::string& folder, unsigned fileLimit, std::string extension)
    : NDcsDatabase(folder, fileLimit, std::move(extension))
{
}

NDcsDrillDatabase::~NDcsDrillDatabase()
{
    Stop();
}

void NDcsDrillDatabase::DefineRecordsToStore()
{
    mLabels = {"REQ", "LIB", "FMFR", "FRAM", "EYESIZ", "BRGSIZ", "FUPC", "DRILLE"};
}
