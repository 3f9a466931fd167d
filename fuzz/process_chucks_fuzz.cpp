// A chuck file as the chuck store reads it.
#include <cstddef>
#include <cstdint>

#include "NChuckStore.h"
#include "ProcessFuzzFolder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ProcessFuzz::EnterWorkingFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProcessFuzz::WriteInput("./setup/ChuckStore/c.xml", data, size);
    NChuckStore store("./setup/ChuckStore/");
    store.Load();
    return 0;
}
