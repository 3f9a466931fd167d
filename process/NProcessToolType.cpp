#include "NProcessToolType.h"

#include "NDynamicSetupData.h"
#include "NDynamicSetupSystem.h"
#include "NProcessFiles.h"
#include "NWClassID.h"
#include "NWException.h"

NProcessToolType_Language::NProcessToolType_Language() : NWLanguageDefinition("NTool", "NProcessToolType") {}

void NProcessToolType_Language::DefineText()
{
    SetText("MATERIAL_NOT_FOUND", "Material <%MATERIAL_NAME%> is not defined for this tool");
}

NProcessToolType::NProcessToolType(const std::string& path, const std::string& factoryPath)
    : NWLanguage(NUtils::NWClassID("NTool", "NProcessToolType")), mGroup("ToolType", nullptr, 0),
      mFile(new NDynamicSetupFile(path, factoryPath))
{
    NProcessToolType_Language texts;
    texts.LoadText();
    name.Init("", "name");
    uid.Init("", "uid");
    mGroup.Add(&uid);
    mGroup.Add(&name);
}

NProcessToolType::~NProcessToolType()
{
    NDynamicSetupSystem::Remove(mFile.get());
    mFile.reset();
}

void NProcessToolType::Load(const NLogSource* log)
{
    // The file is read before the parameters are bound to it, so that reading is
    // no change and a file nobody changed is not written again.
    mFile->Load();
    mFile->Merge(&mGroup);
    LoadMaterials(mFile->GetGroup("ToolType", 0, false));
    mFile->UpdateParamGroupStructure(false);
    if (NProcessFiles::IsUnreadable(*mFile, log))
        return;
    mFile->Save(true);
    NDynamicSetupSystem::Add(mFile.get());
    mFile->Save(true);
}

void NProcessToolType::LoadMaterials(NDynamicSetupGroup* stored)
{
    for (unsigned i = 0; i < stored->GetNbrOfGroup("Material"); ++i)
    {
        NDynamicSetupGroup* storedMaterial = stored->GetGroup("Material", i, false);
        const std::string materialName = storedMaterial->GetData("name")->GetValue();
        NProcessMaterial* material = new NProcessMaterial(materialName);
        mMaterials.emplace_back(material);
        mGroup.Add(material->GetGroup());
        mFile->UpdateParamGroupStructure(false);
        // Each stored material keeps its own phases, also where a name repeats, so
        // that a save writes every material back as it was read.
        material->LoadPhases(storedMaterial);
    }
}

NProcessMaterial* NProcessToolType::GetProcessMaterial(const std::string& materialName) const
{
    for (const std::unique_ptr<NProcessMaterial>& material : mMaterials)
    {
        if (material->name.GetValue() == materialName)
            return material.get();
    }
    throw NUtils::NWException(NUtils::NWStringID(&GetOwner(), "MATERIAL_NOT_FOUND"),
                              NUtils::NWStringVar("MATERIAL_NAME", materialName));
}

const std::vector<std::unique_ptr<NProcessMaterial>>& NProcessToolType::GetMaterials() const
{
    return mMaterials;
}

NDynamicSetupFile* NProcessToolType::GetFile()
{
    return mFile.get();
}
