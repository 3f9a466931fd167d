/*
 * Writes the type codes as raw numbers to standard output; the header lists their meanings.
 */
#include "NDcsEnvironment.h"

#include <cstdio>

void NDcsEnvironment::DebugPrint() const
{
    std::printf(" DCSEnvironment \n");
    std::printf("ConnectionType = %d\n", mConnectionType);
    std::printf("mINitType = %d\n", mInitType);
    std::printf("mRoleType = %d\n", mRoleType);
}
