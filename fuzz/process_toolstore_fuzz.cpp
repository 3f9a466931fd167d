// A tool assembly file as the tool store reads it, with the tool lists built
// over it. The same reader serves the tool catalog.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NListParam.h"
#include "NProcessDataLibrary.h"
#include "NToolStore.h"
#include "NWException.h"
#include "ProcessFuzzFolder.h"

namespace
{
NProcessDataLibrary* gLibrary = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ProcessFuzz::EnterWorkingFolder();
    const std::string process = "<?xml version=\"1.0\"?>\n<root><ToolType><uid>STANDARD</uid><Material><name>Plastic"
                                "</name><Default_Name>Plastic</Default_Name><Phase><name>Roughing</name></Phase>"
                                "<Phase><name>Grooving</name></Phase></Material></ToolType></root>\n";
    ProcessFuzz::WriteInput("./setup/process/Standard.xml", reinterpret_cast<const uint8_t*>(process.data()),
                            process.size());
    gLibrary = new NProcessDataLibrary("./setup/process/", "./defaults/process/");
    gLibrary->Load();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = "./setup/toolstore/A.xml";
    ProcessFuzz::WriteInput(path, data, size);
    NToolStore store("./setup/toolstore/", "./defaults/toolCatalog/", gLibrary, nullptr);
    try
    {
        store.Load();
    }
    catch (const NUtils::NWException&)
    {
        // Unknown geometries and tools or measures without their keys stop the list.
    }
    for (const auto& assembly : store.GetListOfAssembly().GetAssemblies())
    {
        assembly->IsInstalled.SetValue(!assembly->IsInstalled.GetValue());
        for (const auto& tool : assembly->GetTools())
            tool->GetToolProfile();
    }
    for (const char* phase : {"Roughing", "Grooving", "Drilling"})
    {
        NListParam list;
        store.GetListOfTool(&list, "Plastic", phase, true, true);
    }
    ProcessFuzz::RemoveTemporaryCopy(path);
    return 0;
}
