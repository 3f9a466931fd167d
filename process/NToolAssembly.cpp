/*
 * Builds one tool assembly from its setup file and keeps its tools, measures and mounted state in
 * step. Load reads the file, binds the panel values and groups to it, makes each tool by copying
 * the factory prototype of its geometry, then makes the measures and ties their links to
 * dimensions of those tools. The order matters, because a link is looked up among the tools made
 * so far. Once loaded, a change of IsInstalled is passed on to the tools, while SetLocation sets
 * the location and the flags together.
 */
#include "NToolAssembly.h"

#include "NAngledTool.h"
#include "NBevelTool.h"
#include "NCylinderTool.h"
#include "NDynamicSetupData.h"
#include "NDynamicSetupSystem.h"
#include "NProcessDataLibrary.h"
#include "NProcessFiles.h"
#include "NToolStoreLocation.h"
#include "NWException.h"

namespace
{
// "<default folder><id>.xml" for a file named "<id> <anything>.xml"; none without
// a blank in the name or without a default folder.
std::string DefaultPathOf(const std::string& path, const std::string& defaultFolder)
{
    // For example, "/a/12 Large.xml" with the default folder "/f/" has its name starting at 3 and
    // its blank at 5, which gives "/f/12.xml". Nothing is put between folder and id, so the folder
    // must end with its own slash.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // The search starts at the file name, so a blank in a directory name does not count.
    const std::size_t blank = path.find(' ', start);
    if (blank == std::string::npos || defaultFolder.empty())
        return std::string();
    return defaultFolder + path.substr(start, blank - start) + ".xml";
}
} // namespace

NToolAssembly::NToolAssembly(std::string path, NProcessDataLibrary* processLibrary, NMaterialLibrary* materialLibrary,
                             std::string defaultFolder)
    : mFile(new NDynamicSetupFile(path, DefaultPathOf(path, defaultFolder))), mToolAssembly("toolAssembly", nullptr, 0),
      mToolEditing("toolEditing", nullptr, 0), mProcessLibrary(processLibrary), mMaterialLibrary(materialLibrary),
      mFileValues("root", nullptr, 0), mLocation(nullptr), mUnreadableFile(false)
{
    // This parameter and the panel's image are both named "image"; they do not clash because one
    // sits in the "toolEditing" group and the other among the file's root values.
    mEditingImage.Init("", "image");
    mToolEditing.Add(&mEditingImage);
    id.Init("", "id");
    uid.Init("", "uid");
    name.Init("", "name");
    description.Init("", "description");
    image.Init("", "image");
    length.Init(20, 0, 120, "length");
    Location.Init("", "Location");
    Location.SetUILabel("Location");
    IsInstalled.Init(false, "IsInstalled");
    IsInstalled.SetUILabel("Is Installed");
    CanDoFourAxes.Init(false, "CanDoFourAxes");

    for (NParam* param : std::initializer_list<NParam*>{&id, &uid, &name, &description, &image, &length, &IsInstalled,
                                                        &Location, &CanDoFourAxes})
        mFileValues.Add(param);

    // The prototypes must be in place before Load, which looks up the geometry of each stored tool
    // here.
    AddToolGeometryToFactory(new NCylinderTool("TOOL_FACTORY"));
    AddToolGeometryToFactory(new NBevelTool("TOOL_FACTORY"));
    AddToolGeometryToFactory(new NAngledTool("TOOL_FACTORY"));

    // Observing starts after the values are initialised, so setting them up does not call
    // UpdateObserver.
    IsInstalled.AddObserver(this, OBSERVER_TYPE_ALL);
    Location.AddObserver(this, OBSERVER_TYPE_ALL);
}

NToolAssembly::~NToolAssembly()
{
    IsInstalled.RemoveObserver(this);
    Location.RemoveObserver(this);
    NDynamicSetupSystem::Remove(mFile.get());
    // The file is bound to groups that are members declared after it, so by member order it would
    // outlive them. Ending it here, once the save thread has let go of it, avoids that.
    mFile.reset();
}

void NToolAssembly::Load(const NLogSource* log)
{
    mFile->Load();
    BindToFile();
    NDynamicSetupGroup* storedTools = mFile->GetGroup("toolAssembly", 0, true);
    for (unsigned i = 0; i < storedTools->GetNbrOfGroup("tool"); ++i)
    {
        NDynamicSetupGroup* stored = storedTools->GetGroup("tool", i, false);
        const std::string toolName = stored->GetData("name")->GetValue();
        const auto prototype = mToolFactory.find(stored->GetData("geometry")->GetValue());
        // The exception leaves Load before the file is saved or handed to the save thread.
        if (prototype == mToolFactory.end())
            throw NUtils::NWException("Trying to create a tool geometry that doesn't exist.");
        // The prototype stays in the factory; only the copy, named after the stored tool, joins
        // the assembly.
        AddTool(prototype->second->CreateNew(toolName));
    }
    // The factory copy's editing values win over the file's own.
    NDynamicSetupGroup* storedEditing = mFile->GetGroup("toolEditing", 0, true);
    storedEditing->ResetToDefaultData();
    for (unsigned i = 0; i < storedEditing->GetNbrOfGroup("Measure"); ++i)
    {
        const std::string type = storedEditing->GetGroup("Measure", i, false)->GetData("type")->GetValue();
        // The index ties the new measure to the stored group "Measure" at the same position.
        AddMeasure(new NToolAssemblyMeasure(type, i));
    }
    // Links are bound only now that the tools exist; binding notifies the measure, which then
    // computes its value from the real dimensions.
    for (const std::unique_ptr<NToolAssemblyMeasure>& measure : mMeasures)
    {
        for (const std::unique_ptr<NToolAssemblyMeasureLink>& link : measure->GetLinks())
            ConnectMeasureLink(link.get());
    }
    mUnreadableFile = NProcessFiles::IsUnreadable(*mFile, log);
    // Leaving here keeps an unreadable file from being overwritten, either by the save below or by
    // the save thread.
    if (mUnreadableFile)
        return;
    mFile->Save(true);
    NDynamicSetupSystem::Add(mFile.get());
}

void NToolAssembly::BindToFile()
{
    mFile->SyncData(&mFileValues, false);
    mFile->Merge(&mToolAssembly);
    mFile->Merge(&mToolEditing);
}

bool NToolAssembly::HasUnreadableFile() const
{
    return mUnreadableFile;
}

void NToolAssembly::AddTool(NTool* tool)
{
    if (tool == nullptr)
        return;
    // The assembly owns the tool from here on, so the caller must not delete it.
    mTools.emplace_back(tool);
    mToolAssembly.Add(tool->GetGroup());
    // The group has to be added first, so that the file's structure is updated with the new tool
    // in it.
    mFile->UpdateParamGroupStructure(false);
    if (mProcessLibrary != nullptr)
    {
        try
        {
            tool->GetProcessData().SetToolType(mProcessLibrary->GetToolType(tool->processData.GetValue()));
        }
        catch (const NUtils::NWException&)
        {
            // A tool of an unknown tool type is never offered for a phase.
            tool->GetProcessData().SetToolType(nullptr);
        }
    }
    tool->SetMaterialLibrary(mMaterialLibrary);
}

void NToolAssembly::AddMeasure(NToolAssemblyMeasure* measure)
{
    // The assembly takes ownership, as with a tool.
    mMeasures.emplace_back(measure);
    mToolEditing.Add(measure->GetGroup());
    mFile->UpdateParamGroupStructure(false);
}

void NToolAssembly::SetLocation(NToolStoreLocation* location)
{
    mLocation = location;
    const bool installed = location != nullptr;
    // The store calls this from its own observer of IsInstalled, where the flag already has this
    // value.
    IsInstalled.SetValue(installed);
    for (const std::unique_ptr<NTool>& tool : mTools)
    {
        tool->SetLocation(location);
        tool->Installed.SetValue(installed);
        tool->NotInstalled.SetValue(!installed);
    }
}

NToolStoreLocation* NToolAssembly::GetLocation() const
{
    return mLocation;
}

void NToolAssembly::AddToolGeometryToFactory(NTool* tool)
{
    // The map owns the prototype under its geometry text; an earlier one under the same text is
    // deleted.
    mToolFactory[tool->geometry.GetValue()].reset(tool);
}

void NToolAssembly::ConnectMeasureLink(NToolAssemblyMeasureLink* link)
{
    for (const std::unique_ptr<NTool>& tool : mTools)
    {
        if (tool->name.GetValue() != link->toolName.GetValue())
            continue;
        try
        {
            link->Bind(tool->GetDimensions()->GetParam(link->toolDimension.GetValue()));
        }
        catch (const NUtils::NWException&)
        {
            // No such dimension: the link stays unbound and reads 0.
        }
        // The search ends at the first tool of that name, even if it lacks the dimension; a later
        // tool of the same name is not tried.
        return;
    }
}

void NToolAssembly::UpdateObserver(NObservable* subject, void*)
{
    // Location is observed too, but its changes end here.
    if (subject != &IsInstalled)
        return;
    const bool installed = IsInstalled.GetValue();
    for (const std::unique_ptr<NTool>& tool : mTools)
    {
        tool->Installed.SetValue(installed);
        tool->NotInstalled.SetValue(!installed);
    }
}

const std::vector<std::unique_ptr<NTool>>& NToolAssembly::GetTools() const
{
    return mTools;
}

const std::vector<std::unique_ptr<NToolAssemblyMeasure>>& NToolAssembly::GetMeasures() const
{
    return mMeasures;
}

NDynamicSetupFile* NToolAssembly::GetFile()
{
    return mFile.get();
}
