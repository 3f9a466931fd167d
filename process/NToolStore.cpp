/*
 * Tracks which tool assembly sits on the main spindle and which on the drill, and lists the tools
 * that can do a given job. Load reads the two stored uids and the assemblies, then mounts those
 * whose uid matches. After that, changes of an assembly's IsInstalled drive everything through
 * UpdateObserver, which moves locations, updates the stored uids, takes off the assembly that was
 * there before and tells the store's own observers.
 */
#include "NToolStore.h"

#include <algorithm>
#include <iostream>

#include "NListItem.h"
#include "NListParam.h"
#include "NLog.h"
#include "NProcessToolType.h"
#include "NSetupAddress.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NWClassID.h"
#include "NWException.h"

namespace
{
// Both uids are kept under this address; Load and the destructor must use the same one, so that
// what was added is also removed.
const char* const TOOLS_INSTALLED_ADDRESS = "toolsInstalled.xml:/";
} // namespace

NToolStore_Language::NToolStore_Language() : NWLanguageDefinition("NTool", "NToolStore") {}

void NToolStore_Language::DefineText()
{
    SetText("NOT_INSTALLED", "(Not Installed)");
    SetText("MAIN SPINDLE", "MAIN SPINDLE");
    SetText("DRILL", "DRILL");
    SetText("NONE_AVAILABLE", "NONE AVAILABLE");
    SetText("NO_ASSEMBLY", "NO ASSEMBLY");
}

NToolStore::NToolStore(std::string folder, std::string catalogFolder, NProcessDataLibrary* processLibrary,
                       NMaterialLibrary* materialLibrary)
    : NWLanguage(NUtils::NWClassID("NTool", "NToolStore")), mLogSource("ToolStore"),
      mMainSpindle("MAIN_SPINDLE", false, 0), mDrill("DRILL", true, 1),
      mListOfAssembly(&mLogSource, std::move(folder), processLibrary, materialLibrary, std::move(catalogFolder)),
      mLoaded(false), mPlacing(false)
{
    NToolStore_Language texts;
    texts.LoadText();
    MainSpindleUID.Init("?", "MainSpindleUID");
    DrillUID.Init("?", "DrillUID");
}

NToolStore::~NToolStore()
{
    // Under the store's lock: its save thread may be walking these lists.
    NSetupAddress address(TOOLS_INSTALLED_ADDRESS);
    NSetupSystem::Remove(&address, &MainSpindleUID);
    NSetupSystem::Remove(&address, &DrillUID);
}

// The uid parameters are added before the file is loaded, so that loading can fill them.
void NToolStore::Load()
{
    NSetupAddress address(TOOLS_INSTALLED_ADDRESS);
    NSetupSystem::Add(&address, &MainSpindleUID);
    NSetupSystem::Add(&address, &DrillUID);
    NSetupFileCheck::Load(&address);
    mMainSpindle.SetToolUID(MainSpindleUID.GetValue());
    mDrill.SetToolUID(DrillUID.GetValue());

    mListOfAssembly.Load();
    const auto& assemblies = mListOfAssembly.GetAssemblies();
    // Observing starts before the flags are set below, so those changes already run through
    // UpdateObserver.
    for (const std::unique_ptr<NToolAssembly>& assembly : assemblies)
        assembly->IsInstalled.AddObserver(this, OBSERVER_TYPE_ALL);
    std::cout << "NToolStore::mListOfAssembly has " << assemblies.size() << std::endl;

    for (const std::unique_ptr<NToolAssembly>& assembly : assemblies)
    {
        const std::string uid = assembly->uid.GetValue();
        // An assembly that is not mounted matches neither stored uid, so switching its flag off
        // below clears none of them.
        const bool mounted = uid == MainSpindleUID.GetValue() || uid == DrillUID.GetValue();
        assembly->IsInstalled.SetValue(mounted);
        // The location is set here as well, so it does not depend on the flag having changed; the
        // file may already have held true.
        if (mounted)
            assembly->SetLocation(LocationFor(*assembly));
    }
    // Saving comes after all mounting, so the files get the final IsInstalled. An unreadable file
    // is left as it is.
    for (const std::unique_ptr<NToolAssembly>& assembly : assemblies)
    {
        if (!assembly->HasUnreadableFile())
            assembly->GetFile()->Save(false);
    }
    mLoaded = true;
}

// This and UidFor must test the same flag; otherwise a uid would be stored for one place while its
// assembly is mounted on the other.
NToolStoreLocation* NToolStore::LocationFor(const NToolAssembly& assembly)
{
    return assembly.CanDoFourAxes.GetValue() ? &mDrill : &mMainSpindle;
}

NStringParam& NToolStore::UidFor(const NToolAssembly& assembly)
{
    return assembly.CanDoFourAxes.GetValue() ? DrillUID : MainSpindleUID;
}

// Suppose "A1" is on the main spindle and "B2" is switched on there: "B2" gets the location and
// its uid is stored, then "A1" is switched off, which calls this method again from within and
// clears its location. An assembly for the drill is not touched.
void NToolStore::UpdateObserver(NObservable* subject, void*)
{
    const auto& assemblies = mListOfAssembly.GetAssemblies();
    const auto changed = std::find_if(assemblies.begin(), assemblies.end(),
                                      [subject](const auto& assembly) { return subject == &assembly->IsInstalled; });
    NToolAssembly* assembly = changed == assemblies.end() ? nullptr : changed->get();
    if (assembly != nullptr && assembly->IsInstalled.GetValue())
    {
        assembly->SetLocation(LocationFor(*assembly));
        UidFor(*assembly).SetValue(assembly->uid.GetValue());
        std::cout << "Tool assembly changed location" << std::endl;
        // The earlier state is put back afterwards, so a nested placing does not end the outer
        // one's protection.
        const bool wasPlacing = mPlacing;
        mPlacing = true;
        for (const std::unique_ptr<NToolAssembly>& other : assemblies)
        {
            if (other.get() == assembly || other->CanDoFourAxes.GetValue() != assembly->CanDoFourAxes.GetValue())
                continue;
            std::cout << "Moving tool " << other->uid.GetValue() << " to not installed" << std::endl;
            other->IsInstalled.SetValue(false);
        }
        mPlacing = wasPlacing;
    }
    else if (assembly != nullptr)
    {
        NStringParam& stored = UidFor(*assembly);
        // Only the uid of the assembly taken off is cleared, and not during a placing: if the
        // displaced assembly had the same uid as the new one, the uid just stored would be lost.
        if (!mPlacing && stored.GetValue() == assembly->uid.GetValue())
            stored.SetValue("");
        assembly->SetLocation(nullptr);
        std::cout << "Tool assembly changed location" << std::endl;
    }
    else
    {
        std::cout << "Tool assembly changed location" << std::endl;
    }
    // A displaced assembly's nested call gets here first, so one swap can notify the observers
    // more than once; the new uid is already stored by then.
    mMainSpindle.SetToolUID(MainSpindleUID.GetValue());
    mDrill.SetToolUID(DrillUID.GetValue());
    SetChanged();
    NotifyObservers();
}

void NToolStore::GetListOfTool(NListParam* list, std::string material, std::string phase, bool nonBevel,
                               bool byGeometry)
{
    // Items are appended; whatever the list already holds stays.
    for (const std::unique_ptr<NToolAssembly>& assembly : mListOfAssembly.GetAssemblies())
    {
        for (const std::unique_ptr<NTool>& tool : assembly->GetTools())
        {
            NProcessToolType* toolType = tool->GetProcessData().GetToolType();
            if (toolType == nullptr)
                continue;
            try
            {
                // The result is not used; the call only finds out whether both lookups succeed.
                toolType->GetProcessMaterial(material)->GetPhase(phase);
            }
            catch (const NUtils::NWException& error)
            {
                // One tool that cannot do this phase on this material must not
                // cost the operator the other tools of the list.
                const std::string gap =
                    assembly->uid.GetValue() + "|" + tool->name.GetValue() + "|" + material + "|" + phase;
                // The insert succeeds once per combination of assembly, tool, material and phase,
                // so repeated calls do not fill the log with the same warning.
                if (mReportedGaps.insert(gap).second)
                    NLog::Log(&mLogSource, NLog::LOG_TOOLS, NLog::LOG_WARNING, "Tool <%s> left out of the %s list: %s",
                              tool->name.GetValue().c_str(), phase.c_str(), error.ToString().c_str());
                continue;
            }
            // A tool that is not mounted is still listed, but disabled.
            bool enabled = tool->HasLocation();
            // With byGeometry, a mounted "BEVEL" tool is enabled when nonBevel is false and
            // disabled when it is true; other geometries are the reverse. Without it, nonBevel has
            // no effect.
            if (byGeometry)
                enabled = enabled && (tool->geometry.GetValue() == "BEVEL" ? !nonBevel : nonBevel);
            list->AddItem(new NListItem(tool->name.GetValue(), "", tool->uid.GetValue(), enabled, tool.get()));
        }
    }
}

NToolStoreListOfAssembly& NToolStore::GetListOfAssembly()
{
    return mListOfAssembly;
}

// The location is a member of the store, so the pointer must not be deleted or kept longer than
// the store.
NToolStoreLocation* NToolStore::GetMainSpindle()
{
    return &mMainSpindle;
}

NToolStoreLocation* NToolStore::GetDrill()
{
    return &mDrill;
}

// Becomes true at the very end of Load; an exception on the way leaves it false.
bool NToolStore::IsLoaded() const
{
    return mLoaded;
}
