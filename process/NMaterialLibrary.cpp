/*
 * Loads the materials from a setup file and answers lookups on them. Load reads the stored groups,
 * builds a material for each, merges the material's own group back into the file and finally saves
 * and registers that file. The lookups walk the resulting vector from the front, so with duplicate
 * ids the earlier material wins. They return plain pointers into the library, which stays the
 * owner, and an id that is not found raises an exception with a translated text.
 */
#include "NMaterialLibrary.h"

#include "NDynamicSetupData.h"
#include "NDynamicSetupSystem.h"
#include "NListItem.h"
#include "NLog.h"
#include "NProcessFiles.h"
#include "NUIListParam.h"
#include "NWClassID.h"
#include "NWException.h"

NMaterialLibrary_Language::NMaterialLibrary_Language() : NWLanguageDefinition("NTool", "NMaterialLibrary") {}

void NMaterialLibrary_Language::DefineText()
{
    SetText("MATERIAL_NOT_FOUND", "Material <%MATERIAL_NAME%> doesn't exist.");
    SetText("MATERIAL_ID_NOT_FOUND", "Material Id <%ID%> doesn't exist.");
    SetText("MATERIAL_LMATID_NOT_FOUND", "Material LmatId <%LMATID%> doesn't exist.");
}

NMaterialLibrary::NMaterialLibrary(const std::string& path, const std::string& factoryPath)
    : NWLanguage(NUtils::NWClassID("NTool", "NMaterialLibrary")), mSetupFile(new NDynamicSetupFile(path, factoryPath)),
      mLogSource("Material Library")
{
    NMaterialLibrary_Language texts;
    texts.LoadText();
}

NMaterialLibrary::~NMaterialLibrary()
{
    NDynamicSetupSystem::Remove(mSetupFile.get());
    mSetupFile.reset();
}

void NMaterialLibrary::Load()
{
    NLog::Log(&mLogSource, NLog::LOG_INIT, NLog::LOG_DETAIL, "Loading file.");
    mSetupFile->Load();
    const unsigned count = mSetupFile->GetNbrOfGroup("Material");
    try
    {
        for (unsigned i = 0; i < count; ++i)
        {
            NDynamicSetupGroup* stored = mSetupFile->GetGroup("Material", i, false);
            // Both names are read from the stored group before Merge, since they are needed to
            // build the material that is merged.
            const std::string materialName = stored->GetData("name")->GetValue();
            const std::string defaultName = stored->GetData("Default_Name")->GetValue();
            NMaterial* material = new NMaterial(materialName, i);
            // The library owns the material from here on, so an exception in the steps below
            // cannot leak it.
            mMaterials.emplace_back(material);
            material->Default_Name.SetValue(defaultName);
            mSetupFile->Merge(material->GetGroup());
        }
    }
    catch (const NUtils::NWException& error)
    {
        NLog::Log(&mLogSource, NLog::LOG_TOOLS, NLog::LOG_ERROR, "Unable to load file <%s>: %s",
                  mSetupFile->GetPath().c_str(), error.ToString().c_str());
        throw;
    }
    // Only the factory copy could be loaded, so the materials take their default values before the
    // file is written for the first time.
    if (mSetupFile->IsDefaultLoaded() && !mSetupFile->IsFileLoaded())
    {
        for (const std::unique_ptr<NMaterial>& material : mMaterials)
            material->GetGroup()->ResetToDefault();
    }
    // Returning here skips both the save and the registration, so this method does not write over
    // a file it could not read. The materials already built stay usable.
    if (NProcessFiles::IsUnreadable(*mSetupFile, &mLogSource))
        return;
    mSetupFile->Save(true);
    NDynamicSetupSystem::Add(mSetupFile.get());
}

NMaterial* NMaterialLibrary::GetMaterialById(int id) const
{
    if (id == -1)
        return nullptr;
    for (const std::unique_ptr<NMaterial>& material : mMaterials)
    {
        if (material->dcs_lmattype.GetValue() == id)
            return material.get();
    }
    NUtils::NWStringVar variables;
    variables.Set("ID", std::to_string(id));
    throw NUtils::NWException(NUtils::NWStringID(&GetOwner(), "MATERIAL_ID_NOT_FOUND"), variables);
}

NMaterial* NMaterialLibrary::GetMaterialByLmatId(int lmatId, NCommonMaterialSettingsBlock*& block) const
{
    if (lmatId == -1)
        return nullptr;
    for (const std::unique_ptr<NMaterial>& material : mMaterials)
    {
        // The three blocks of a material are tried before the next material, so the caller learns
        // both the material and which of its blocks carries the id.
        for (NCommonMaterialSettingsBlock* candidate : {&material->Regular, &material->AR, &material->Thick})
        {
            if (candidate->MaterialId.GetValue() == lmatId)
            {
                block = candidate;
                return material.get();
            }
        }
    }
    throw NUtils::NWException(NUtils::NWStringID(&GetOwner(), "MATERIAL_LMATID_NOT_FOUND"),
                              NUtils::NWStringVar("LMATID", std::to_string(lmatId)));
}

void NMaterialLibrary::UpdateMaterialList(NUIListParam* list) const
{
    // A filled list has one item more than there are materials because of the "?": with 3
    // materials it holds 4, and 4 >= 3 keeps it from being built again.
    if (list->GetNumberOfItems() >= static_cast<int>(mMaterials.size()))
    {
        list->GoToID(-1, NListParam::CHANGE_SELECTED);
        return;
    }
    list->ClearItems();
    // Disabled like the lens's own "?": a list left on it holds no valid material.
    list->AddItem(new NListItem("?", "", -1, false, nullptr));
    list->GoToID(-1, NListParam::CHANGE_SELECTED);
    for (const std::unique_ptr<NMaterial>& material : mMaterials)
        list->AddItem(
            new NListItem(material->name.GetValue(), "", material->dcs_lmattype.GetValue(), true, material.get()));
}

const std::vector<std::unique_ptr<NMaterial>>& NMaterialLibrary::GetMaterials() const
{
    return mMaterials;
}

NDynamicSetupFile* NMaterialLibrary::GetFile()
{
    return mSetupFile.get();
}
