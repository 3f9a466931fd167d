// A process file as the process library reads it.
#include <cstddef>
#include <cstdint>

#include "NProcessDataLibrary.h"
#include "NWException.h"
#include "ProcessFuzzFolder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ProcessFuzz::EnterWorkingFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = "./setup/process/T.xml";
    ProcessFuzz::WriteInput(path, data, size);
    NProcessDataLibrary library("./setup/process/", "./defaults/process/");
    try
    {
        library.Load();
        for (const auto& toolType : library.GetToolTypes())
        {
            for (const auto& material : toolType->GetMaterials())
                toolType->GetProcessMaterial(material->name.GetValue())->GetPhase("Roughing");
        }
    }
    catch (const NUtils::NWException&)
    {
        // Refused content and missing phases are reported this way.
    }
    ProcessFuzz::RemoveTemporaryCopy(path);
    return 0;
}
