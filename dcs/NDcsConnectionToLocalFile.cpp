#include "NDcsConnectionToLocalFile.h"

NDcsConnectionToLocalFile::NDcsConnectionToLocalFile(const NDcsEnvironment& environment)
    : NDcsConnection(environment, nullptr, DCS_CONN_LOCAL_FILE, "DcsLocalFile")
{
}

NDcsConnectionToLocalFile::~NDcsConnectionToLocalFile() = default;
