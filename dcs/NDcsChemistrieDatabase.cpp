/*
 * Passes its settings to the database base class and stops it on destruction.
 */
#include "NDcsChemistrieDatabase.h"

NDcsChemistrieDatabase::NDcsChemistrieDatabase(const std::string& folder, unsigned fileLimit, std::string extension)
    : NDcsDatabase(folder, fileLimit, std::move(extension))
{
}

NDcsChemistrieDatabase::~NDcsChemistrieDatabase()
{
    Stop();
}
