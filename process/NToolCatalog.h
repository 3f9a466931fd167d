#pragma once

#include <string>

#include "NLogSource.h"
#include "NToolStoreListOfAssembly.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Texts of the tool catalog.
class NToolCatalog_Language : public NUtils::NWLanguageDefinition
{
public:
    NToolCatalog_Language();
    void DefineText() override;
};

// The factory's tool assemblies, from which installed assemblies are made. Its
// files are read as they are: no factory copy, no process or material data.
class NToolCatalog : public NUtils::NWLanguage
{
public:
    explicit NToolCatalog(std::string folder);
    NToolCatalog(const NToolCatalog&) = delete;
    NToolCatalog& operator=(const NToolCatalog&) = delete;
    ~NToolCatalog() override;

    NToolStoreListOfAssembly& GetListOfAssembly();

private:
    NLogSource mLogSource;
    NToolStoreListOfAssembly mListOfAssembly;
};
