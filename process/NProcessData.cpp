/*
 * Owns the material library, process data, tool store, tool catalog and chuck store, and brings
 * them up in a fixed order. Load first fills gaps in the process folder from the factory folder,
 * then loads each store, makes sure the tool store has its factory assembly and finally gives
 * derived materials the defaults of their factory material. The steps build on each other: the new
 * assembly is copied from the loaded catalog, and the defaults need loaded materials. Failures
 * reported as NWException are logged, not passed on, so callers notice them through the getters
 * that check the loaded flag.
 */
#include "NProcessData.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

#include "NDynamicSetupSystem.h"
#include "NFolder.h"
#include "NListItem.h"
#include "NLog.h"
#include "NProcessFiles.h"
#include "NSystemTime.h"
#include "NUIListParam.h"
#include "NWException.h"

namespace
{
// The catalog assembly every tool store starts with.
const char* const FACTORY_ASSEMBLY_ID = "90825";

// A material as the defaults of derived materials see it.
struct DefaultsEntry
{
    // The pointers are borrowed from the libraries; an entry is meant to live only for one call of
    // CopyDefaultsOfDerived.
    NUtils::NParamGroup* mGroup;
    std::string mName;
    std::string mDefaultName;
    // Keep their own defaults, which become their current values.
    std::vector<NParam*> mExcluded;
};

// Each entry takes the defaults of the first other entry that is the factory
// material its Default_Name names (its name equals its Default_Name and that one).
void CopyDefaultsOfDerived(const std::vector<DefaultsEntry>& entries)
{
    for (const DefaultsEntry& derived : entries)
    {
        for (const DefaultsEntry& factory : entries)
        {
            // Example: an entry named "B" with Default_Name "A" skips other derived entries and
            // stops at the one whose name and Default_Name are both "A". A factory material that
            // is the only one of its name finds no partner and keeps its defaults.
            if (&factory == &derived || factory.mName != factory.mDefaultName ||
                factory.mDefaultName != derived.mDefaultName)
                continue;
            derived.mGroup->CopyDefaultsFromGroup(factory.mGroup, derived.mExcluded);
            // With the current value as default, a later reset to defaults leaves these parameters
            // as they are instead of giving the material a foreign identity.
            for (NParam* param : derived.mExcluded)
                param->SetDefaultValueAsString(param->ToString());
            break;
        }
    }
}
} // namespace

// The tool store receives the addresses of both libraries while they are still empty; Load fills
// them before it loads the store.
NProcessData::NProcessData()
    : mToolStoreFolder("./setup/toolstore/"), mToolCatalogFolder("./defaults/toolCatalog/"),
      mProcessFolder("./setup/process/"), mDefaultProcessFolder("./defaults/process/"),
      mChuckStoreFolder("./setup/ChuckStore/"), mMaterialLibrary("./setup/materials.xml", "./defaults/materials.xml"),
      mProcessDataLibrary(mProcessFolder, mDefaultProcessFolder),
      mToolStore(mToolStoreFolder, mToolCatalogFolder, &mProcessDataLibrary, &mMaterialLibrary),
      mToolCatalog(mToolCatalogFolder), mChuckStore(mChuckStoreFolder), mHasBeenLoaded(false),
      mProcessFilesAdded(false), mLogSource("ProcessData")
{
}

NProcessData::~NProcessData() = default;

// A second call only logs an error and leaves the loaded data alone. If a store fails before the
// flag is set, the checked getters go on throwing; exceptions other than NWException reach the
// caller.
void NProcessData::Load(const NLogSource* machineLog)
{
    try
    {
        if (mHasBeenLoaded)
            throw NUtils::NWException("Process data already loaded.");
        // Has to come before the process data library loads, so that files copied now are read in
        // this same run.
        SyncProcessFiles();
        mMaterialLibrary.Load();
        mProcessDataLibrary.Load();
        mToolStore.Load();
        // A broken catalog is only reported, since the assemblies already in the tool store can be
        // used without it.
        try
        {
            mToolCatalog.GetListOfAssembly().Load();
        }
        catch (const NUtils::NWException& error)
        {
            std::printf("Unable to load tools:\n%s\n", error.ToString().c_str());
        }
        catch (...)
        {
            std::printf("Unable to load tools.\n");
        }
        mChuckStore.Load();
        // Needs both the loaded catalog, as source of the copy, and the loaded tool store, as its
        // destination.
        InitToolStoreFolder();
        // Set before the defaults are worked out, so an exception in the last two steps still
        // leaves the loaded data reachable.
        mHasBeenLoaded = true;
        LoadNonDefaultMaterialDefaults();
        LoadNonDefaultProcessMaterialDefaults();
    }
    catch (const NUtils::NWException& error)
    {
        error.DebugPrint();
        NLog::Log(machineLog, NLog::LOG_MACHINE, NLog::LOG_ERROR, "Error loading process data:\n%s",
                  error.ToString().c_str());
    }
}

// Files are matched by name alone, so a file already in the process folder is kept whatever its
// content, and only missing ones are copied.
void NProcessData::SyncProcessFiles()
{
    std::vector<std::string> present;
    for (const std::string& path : NProcessFiles::ScanFolder(mProcessFolder, &mLogSource))
        present.push_back(NProcessFiles::FileName(path));
    for (const std::string& path : NProcessFiles::ScanFolder(mDefaultProcessFolder, &mLogSource))
    {
        const std::string name = NProcessFiles::FileName(path);
        if (std::find(present.begin(), present.end(), name) != present.end())
            continue;
        // Records that a factory file was missing, whether or not the copy below succeeds.
        mProcessFilesAdded = true;
        try
        {
            // Without copy options this throws if the target exists. The handler logs it and the
            // loop goes on with the next file.
            std::filesystem::copy_file(path, mProcessFolder + name);
        }
        catch (const std::exception& error)
        {
            NLog::Log(&mLogSource, NLog::LOG_TOOLS, NLog::LOG_ERROR, "Unable to copy <%s>: %s", path.c_str(),
                      error.what());
        }
    }
}

// Works in two passes: leftover dump files are deleted first, then the folder is listed again and
// searched for the factory assembly. If no file name carries its id, one is created from the
// catalog.
void NProcessData::InitToolStoreFolder()
{
    for (const std::string& path : NProcessFiles::ScanFolder(mToolStoreFolder, &mLogSource))
    {
        if (path.find(".dump") == std::string::npos)
            continue;
        std::error_code error;
        // A false result without an error code means the file was already gone, which is not worth
        // a log entry.
        if (!std::filesystem::remove(path, error) && error)
            NLog::Log(&mLogSource, NLog::LOG_TOOLS, NLog::LOG_ERROR, "Unable to delete <%s>: %s", path.c_str(),
                      error.message().c_str());
    }
    try
    {
        // The flag tells a folder that could not be listed from one that is merely empty; only the
        // latter should get a new assembly.
        bool scanned = false;
        const std::vector<std::string> files = NProcessFiles::ScanFolder(mToolStoreFolder, &mLogSource, &scanned);
        // An assembly whose file cannot be written would only fail every save.
        if (!scanned)
            return;
        for (const std::string& path : files)
        {
            // A counters file does not count as an assembly, even when its name contains the id.
            if (path.find(".counters") == std::string::npos && path.find(FACTORY_ASSEMBLY_ID) != std::string::npos)
                return;
        }
        std::vector<NToolAssembly*> candidates;
        for (const std::unique_ptr<NToolAssembly>& assembly : mToolCatalog.GetListOfAssembly().GetAssemblies())
        {
            if (assembly->id.GetValue() == FACTORY_ASSEMBLY_ID)
                candidates.push_back(assembly.get());
        }
        // None or several matches leave no clear source to copy; the exception ends in the handler
        // below and the store stays as it is.
        if (candidates.size() != 1)
            throw NUtils::NWException("Tool assembly doesn't exist or duplicates.");
        CreateCatalogAssembly(*candidates.front());
    }
    catch (...)
    {
        // A tool store without the factory assembly still works; the operator
        // installs assemblies from the panel.
    }
}

// Copies a catalog assembly into a new one with its own file and uid, then hands it to the tool
// store. Until release the unique_ptr owns the copy, so an exception on the way frees it and the
// store's list never sees a half-built assembly.
void NProcessData::CreateCatalogAssembly(NToolAssembly& source)
{
    NToolStoreListOfAssembly& list = mToolStore.GetListOfAssembly();
    const std::unique_ptr<NSystemTime> created(NSystemTime::GetCurrentTimes());
    const std::unique_ptr<NSystemTime> now(NSystemTime::GetCurrentTimes());
    char uid[32];
    // Gives 17 digits, from the year down to the milliseconds, well within the 32 characters. Zero
    // padding keeps the length fixed: 7 becomes 07 as an hour and 007 as milliseconds.
    std::snprintf(uid, sizeof(uid), "%04u%02u%02u%02u%02u%02u%03u", now->mYear, now->mMonth, now->mDay, now->mHour,
                  now->mMinute, now->mSecond, now->mMilliseconds);
    const std::string id = source.id.GetValue();
    // The file is named "<id> <uid>.xml", so that its factory copy is the catalog
    // file and a later start-up finds the id in the name.
    std::unique_ptr<NToolAssembly> assembly(new NToolAssembly(list.GetFolder() + id + " " + uid + ".xml",
                                                              list.GetProcessLibrary(), list.GetMaterialLibrary(),
                                                              mToolCatalogFolder));
    assembly->BindToFile();
    assembly->id.SetValue(id);
    assembly->uid.SetValue(uid);
    assembly->name.SetValue(source.name.GetValue());
    assembly->description.SetValue("Created on " + created->ToString(false));
    assembly->length.SetValue(source.length.GetValue());
    assembly->image.SetValue(source.image.GetValue());
    assembly->mEditingImage.SetValue(source.mEditingImage.GetValue());
    assembly->CanDoFourAxes = source.CanDoFourAxes;
    // Disabled only after their values are set. The length is not in this list.
    for (NUIParam* fixed :
         std::initializer_list<NUIParam*>{&assembly->id, &assembly->uid, &assembly->name, &assembly->description,
                                          &assembly->image, &assembly->CanDoFourAxes})
        fixed->SetEnabled(false);
    assembly->SetLocation(source.GetLocation());
    assembly->Location.SetValue(source.Location.GetValue());

    for (const std::unique_ptr<NTool>& sourceTool : source.GetTools())
    {
        // Only the name and counterID are taken from the catalog tool here; the rest is whatever
        // CreateNew sets up.
        NTool* tool = sourceTool->CreateNew(sourceTool->name.GetValue());
        assembly->AddTool(tool);
        tool->counterID.SetValue(sourceTool->counterID.GetValue());
    }
    const auto& measures = source.GetMeasures();
    for (std::size_t i = 0; i < measures.size(); ++i)
    {
        const NToolAssemblyMeasure& from = *measures[i];
        NToolAssemblyMeasure* measure = new NToolAssemblyMeasure(from.type.GetValue(), static_cast<unsigned>(i));
        measure->label = from.label;
        measure->type = from.type;
        // Same type, same links.
        for (std::size_t j = 0; j < measure->GetLinks().size(); ++j)
        {
            measure->GetLinks()[j]->toolName = from.GetLinks()[j]->toolName;
            measure->GetLinks()[j]->toolDimension = from.GetLinks()[j]->toolDimension;
        }
        assembly->AddMeasure(measure);
    }
    // Links refer to tools by toolName, so they are connected only once the assembly has all its
    // tools and measures.
    for (const std::unique_ptr<NToolAssemblyMeasure>& measure : assembly->GetMeasures())
    {
        for (const std::unique_ptr<NToolAssemblyMeasureLink>& link : measure->GetLinks())
            assembly->ConnectMeasureLink(link.get());
    }

    // Saved before it is registered, so the file is complete when the setup system takes it over;
    // if saving throws, neither that system nor the list has seen the assembly.
    assembly->GetFile()->Save(true);
    NDynamicSetupSystem::Add(assembly->GetFile());
    NToolAssembly* added = assembly.release();
    list.Append(added);
    // Attached last, so that setting Location above did not notify the store about an assembly it
    // did not have yet.
    added->Location.AddObserver(&mToolStore, OBSERVER_TYPE_ALL);
    // Like every assembly the store loaded, so that mounting it in this run
    // already places it and stores its uid.
    added->IsInstalled.AddObserver(&mToolStore, OBSERVER_TYPE_ALL);
}

// Goes through a temporary list whose items carry the material pointers; the materials themselves
// belong to the library, so the entries stay valid when the list is gone.
void NProcessData::LoadNonDefaultMaterialDefaults()
{
    NUIListParam list;
    mMaterialLibrary.UpdateMaterialList(&list);
    std::vector<DefaultsEntry> entries;
    for (int i = 0; i < list.GetNumberOfItems(); ++i)
    {
        // The "?" item has no data and is skipped: 3 materials give 4 items but 3 entries.
        NMaterial* material = static_cast<NMaterial*>(list.GetListItem(i)->GetData());
        if (material == nullptr)
            continue;
        // The ids are excluded along with the names. Otherwise a reset would give a derived
        // material the ids of its factory material, and the library's lookups would return
        // whichever comes first.
        entries.push_back({material->GetGroup(),
                           material->name.GetValue(),
                           material->Default_Name.GetValue(),
                           {&material->name, &material->Default_Name, &material->dcs_lmattype,
                            &material->Regular.MaterialId, &material->AR.MaterialId, &material->Thick.MaterialId}});
    }
    CopyDefaultsOfDerived(entries);
}

// Entries are collected afresh for each tool type, so a process material takes defaults only from
// a factory material of the same tool type, even if another type has one of that name.
void NProcessData::LoadNonDefaultProcessMaterialDefaults()
{
    for (const std::unique_ptr<NProcessToolType>& toolType : mProcessDataLibrary.GetToolTypes())
    {
        std::vector<DefaultsEntry> entries;
        for (const std::unique_ptr<NProcessMaterial>& material : toolType->GetMaterials())
            entries.push_back({material->GetGroup(),
                               material->name.GetValue(),
                               material->Default_Name.GetValue(),
                               {&material->name, &material->Default_Name}});
        CopyDefaultsOfDerived(entries);
    }
}

// Guards the material library and the tool store; the other getters can be used before Load or
// after it failed.
void NProcessData::CheckHasBeenLoaded() const
{
    if (!mHasBeenLoaded)
        throw NUtils::NWException("No Process data loaded.");
}

NMaterialLibrary* NProcessData::GetMaterialLibrary()
{
    CheckHasBeenLoaded();
    return &mMaterialLibrary;
}

NToolStore* NProcessData::GetToolStore()
{
    CheckHasBeenLoaded();
    return &mToolStore;
}

// Stays false until Load has compared the folders.
bool NProcessData::ProcessFilesAdded() const
{
    return mProcessFilesAdded;
}

NProcessDataLibrary* NProcessData::GetProcessDataLibrary()
{
    return &mProcessDataLibrary;
}

NToolCatalog* NProcessData::GetToolCatalog()
{
    return &mToolCatalog;
}

NChuckStore* NProcessData::GetChuckStore()
{
    return &mChuckStore;
}
