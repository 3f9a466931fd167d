/*
 * Keeps one variant for the whole process, which decides whether SyncLog writes.
 */
#include "data/SyncVariant.h"

#include <atomic>
#include <cstdarg>
#include <syslog.h>

namespace
{
// Atomic, since the MQTT library's thread reads it through SyncLog.
std::atomic<SyncVariant> gVariant{SyncVariant::IoController};
}

void SetSyncVariant(SyncVariant variant)
{
    gVariant = variant;
}

SyncVariant GetSyncVariant()
{
    return gVariant;
}

void SyncLog(int priority, const char* format, ...)
{
    if (GetSyncVariant() != SyncVariant::IoController)
        return;
    va_list args;
    va_start(args, format);
    vsyslog(priority, format, args);
    va_end(args);
}
