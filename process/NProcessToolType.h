#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NDynamicSetupFile.h"
#include "NParamGroup.h"
#include "NProcessMaterial.h"
#include "NStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NLogSource;

// Texts of a tool type.
class NProcessToolType_Language : public NUtils::NWLanguageDefinition
{
public:
    NProcessToolType_Language();
    void DefineText() override;
};

// One process file: a tool type with the lens materials it can machine and,
// per material, its phases and their settings.
class NProcessToolType : public NUtils::NWLanguage
{
public:
    // Nothing is read yet; the file's factory copy is factoryPath.
    NProcessToolType(const std::string& path, const std::string& factoryPath);
    NProcessToolType(const NProcessToolType&) = delete;
    NProcessToolType& operator=(const NProcessToolType&) = delete;
    // Withdraws the file from the save thread before anything goes.
    ~NProcessToolType() override;

    // Reads the factory copy and the file, builds the materials and hands the file
    // to the save thread. A "Material" without "name" throws the store's
    // NUtils::NWException; the materials read before it stay.
    void Load(const NLogSource* log);
    // Reads the stored "Material" groups in order (see Load).
    void LoadMaterials(NDynamicSetupGroup* stored);
    // The first material of that name (exact); "MATERIAL_NOT_FOUND" when none.
    NProcessMaterial* GetProcessMaterial(const std::string& materialName) const;

    const std::vector<std::unique_ptr<NProcessMaterial>>& GetMaterials() const;
    NDynamicSetupFile* GetFile();

    NStringParam name;
    NStringParam uid;

private:
    NUtils::NParamGroup mGroup;
    std::vector<std::unique_ptr<NProcessMaterial>> mMaterials;
    // Last, so that its values let go of the parameters before these go.
    std::unique_ptr<NDynamicSetupFile> mFile;
};
