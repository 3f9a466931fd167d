// The material counter file read into its records.
#include <filesystem>
#include <fstream>

#include "FuzzInput.h"
#include "NMaterialCounter.h"
#include "NMaterialCounterList.h"
#include "NSetupFileCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnterScratchFolder();
    std::filesystem::create_directories("setup");
    std::ofstream("setup/materials.counters.xml", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    NMaterialCounterList list;
    list.Load();
    list.GetMaterialCounter("PC")->Reset.SetValue(0);
    // As the start-up's message takes them, so that the list does not grow run by run.
    NSetupFileCheck::TakeSetAside();
    return 0;
}
