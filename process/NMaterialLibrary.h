#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NDynamicSetupFile.h"
#include "NLogSource.h"
#include "NMaterial.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NUIListParam;

// Texts of the material library.
class NMaterialLibrary_Language : public NUtils::NWLanguageDefinition
{
public:
    NMaterialLibrary_Language();
    void DefineText() override;
};

// The lens materials of the machine, read once from one checksummed setup file
// over its factory copy, and their lookups by the DCS ids of a job.
class NMaterialLibrary : public NUtils::NWLanguage
{
public:
    NMaterialLibrary(const std::string& path, const std::string& factoryPath);
    NMaterialLibrary(const NMaterialLibrary&) = delete;
    NMaterialLibrary& operator=(const NMaterialLibrary&) = delete;
    // Withdraws the file from the save thread and lets go of it before the
    // materials go.
    ~NMaterialLibrary() override;

    // Builds one material per stored "Material" group, in file order, and hands
    // the file to the save thread. A group without "name" or "Default_Name" throws
    // the store's NUtils::NWException (logged with the file's path first); the
    // materials built before it stay.
    void Load();
    // Null for -1; else the first material whose LMATTYPE is id, or
    // "MATERIAL_ID_NOT_FOUND".
    NMaterial* GetMaterialById(int id) const;
    // Null for -1 (block untouched); else the material of the first block, in
    // library order and within a material Regular, AR, Thick, whose LMATID is
    // lmatId, with block set to it; "MATERIAL_LMATID_NOT_FOUND" when none has it.
    NMaterial* GetMaterialByLmatId(int lmatId, NCommonMaterialSettingsBlock*& block) const;
    // Fills the list once with a disabled "?" (id -1) and one item per material (id = its
    // LMATTYPE, data = the material); a filled list is only set back to "?".
    void UpdateMaterialList(NUIListParam* list) const;

    const std::vector<std::unique_ptr<NMaterial>>& GetMaterials() const;
    NDynamicSetupFile* GetFile();

private:
    std::vector<std::unique_ptr<NMaterial>> mMaterials;
    std::unique_ptr<NDynamicSetupFile> mSetupFile;
    NLogSource mLogSource;
};
