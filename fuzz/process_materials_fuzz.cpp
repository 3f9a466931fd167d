// The materials file as the material library reads it.
#include <cstddef>
#include <cstdint>

#include "NMaterialLibrary.h"
#include "NUIListParam.h"
#include "NWException.h"
#include "ProcessFuzzFolder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ProcessFuzz::EnterWorkingFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = "./setup/materials.xml";
    ProcessFuzz::WriteInput(path, data, size);
    NMaterialLibrary library(path, "");
    try
    {
        library.Load();
    }
    catch (const NUtils::NWException&)
    {
        // A material without name is refused; what was read stays usable.
    }
    NUIListParam list;
    library.UpdateMaterialList(&list);
    NCommonMaterialSettingsBlock* block = nullptr;
    for (int id : {-1, 0, 1})
    {
        try
        {
            library.GetMaterialById(id);
            library.GetMaterialByLmatId(id, block);
        }
        catch (const NUtils::NWException&)
        {
        }
    }
    ProcessFuzz::RemoveTemporaryCopy(path);
    return 0;
}
