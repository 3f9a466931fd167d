// A file of the checksummed setup store, as a stick or a cut-off save may leave it:
// read as the factory default and as the file, merged with the owners' parameter
// groups and saved. What the store writes must pass its own check when read back.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzInput.h"
#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NDynamicSetupFile.h"
#include "NIntParam.h"
#include "NLog.h"
#include "NParamGroup.h"
#include "NStringParam.h"
#include "NWException.h"

namespace
{
// A material-like group with its parameters and a child group.
struct Material : NUtils::NParamGroup
{
    Material(NUtils::NParamGroup* parent, const std::string& name) : NParamGroup("Material", parent, 0)
    {
        mName.Init(name, "name");
        mCount.Init(0, 0, 1000, "count");
        mThickness.Init(1.5, 0.0, 20.0, "thickness");
        mEnabled.Init(true, "enabled");
        Add(&mName);
        Add(&mCount);
        Add(&mThickness);
        Add(&mEnabled);
    }

    NStringParam mName;
    NIntParam mCount;
    NDoubleParam mThickness;
    NBoolParam mEnabled;
};

void Write(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NLog::mMinLogLevel = -1;
    EnterScratchFolder();
    std::filesystem::create_directories("setup");
    std::filesystem::remove("setup/store.xml.tmp");
    Write("setup/default.xml", data, size);
    Write("setup/store.xml", data, size);

    NUtils::NParamGroup materials("materials", nullptr, 0);
    Material first(&materials, "PC");
    Material second(&materials, "CR39");
    {
        NDynamicSetupFile file("setup/store.xml", "setup/default.xml");
        file.Load();
        file.Merge(&materials);
        file.Save(false);
    }
    NDynamicSetupFile reread("setup/store.xml", "");
    try
    {
        reread.LoadFile("setup/store.xml", false);
    }
    catch (const NUtils::NWException&)
    {
        // A file the store wrote itself is refused: its settings would be lost.
        std::abort();
    }
    return 0;
}
