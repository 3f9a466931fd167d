#pragma once

#include "NDcsConnection.h"

// Stands in for a lab host when jobs come from local ".job" files; its creators put
// an NDcsFile link into its file slot.
class NDcsConnectionToLocalFile : public NDcsConnection
{
public:
    explicit NDcsConnectionToLocalFile(const NDcsEnvironment& environment);
    ~NDcsConnectionToLocalFile() override;
};
