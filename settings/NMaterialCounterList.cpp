/*
 * Owns the material records and ties the stored ones to one setup file. Load creates records from
 * the file, GetMaterialCounter finds or appends them, and Save writes them back. Because stored
 * groups pair with records by position, Load belongs before any other record is added.
 */
#include "NMaterialCounterList.h"

#include <set>

#include "NDynamicSetupData.h"
#include "NDynamicSetupSystem.h"
#include "NLog.h"
#include "NMaterialCounter.h"
#include "NSetupFileCheck.h"

namespace
{
const NLogSource gLogSource("NMaterialCounterList");
}

NMaterialCounterList::NMaterialCounterList()
    : mGroup("materialCounters", nullptr, 0),
      mFile(std::make_unique<NDynamicSetupFile>("./setup/materials.counters.xml", "")), mRegistered(false)
{
    mFile->Add(&mGroup);
}

NMaterialCounterList::~NMaterialCounterList()
{
    // The save thread must let go of the file before it is destroyed.
    if (mRegistered)
        NDynamicSetupSystem::Remove(mFile.get());
    mFile.reset();
    for (NMaterialCounter* counter : mCounters)
        delete counter;
}

NMaterialCounter* NMaterialCounterList::GetMaterialCounter(std::string name)
{
    for (NMaterialCounter* counter : mCounters)
    {
        if (counter->Name.GetValue() == name)
            return counter;
    }
    // A "?" record joins mCounters too, so the next request finds it again, but it never enters
    // the file's group.
    return AddRecord(name, name != "?");
}

NMaterialCounter* NMaterialCounterList::AddRecord(const std::string& name, bool stored)
{
    NMaterialCounter* counter = new NMaterialCounter(name);
    mCounters.push_back(counter);
    if (stored)
    {
        // The group joins first, so that the structure update that follows takes in the new
        // record.
        mGroup.Add(&counter->mGroup);
        mFile->UpdateParamGroupStructure(false);
    }
    return counter;
}

void NMaterialCounterList::Load()
{
    mFile->Load();
    if (!mFile->IsFileLoaded())
    {
        NSetupFileCheck::SetAside(mFile->GetPath(), "it did not load");
        return;
    }
    NDynamicSetupGroup* stored = mFile->GetGroup("materialCounters", 0, true);
    const unsigned count = stored->GetNbrOfGroup("counters");
    std::set<std::string> names;
    for (unsigned i = 0; i < count; ++i)
    {
        // Declared inside the loop, so a group whose name cannot be read does not inherit the
        // previous one. It still gets a record, which keeps later positions aligned.
        std::string name;
        try
        {
            name = stored->GetGroup("counters", i, false)->GetData("Name")->GetValue();
        }
        catch (const std::exception&)
        {
            NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "Material counter %u of %s has no name.", i,
                      mFile->GetPath().c_str());
        }
        // Stored groups pair with records by position, so every stored group gets
        // a record of its own, also one whose name repeats: its counts stay kept.
        if (!names.insert(name).second)
            NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_WARNING, "Material counter %s is stored twice in %s.",
                      NLog::GetCStyleSafeString(name).c_str(), mFile->GetPath().c_str());
        AddRecord(name, true);
    }
}

void NMaterialCounterList::SaveAndRegister()
{
    Save();
    // Repeated calls save again but register once; the flag also tells the destructor whether
    // there is anything to remove.
    if (!mRegistered)
        NDynamicSetupSystem::Add(mFile.get());
    mRegistered = true;
}

void NMaterialCounterList::Save()
{
    mFile->Save(false);
}
