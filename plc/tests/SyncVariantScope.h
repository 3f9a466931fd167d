#pragma once

#include "data/SyncVariant.h"

// Sets the process's variant for one test and puts the I/O controller's back.
class SyncVariantScope
{
public:
    explicit SyncVariantScope(SyncVariant variant) { SetSyncVariant(variant); }
    ~SyncVariantScope() { SetSyncVariant(SyncVariant::IoController); }
};
