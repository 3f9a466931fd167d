/*
 * Holds a list of tool assemblies over the given folder, without process or material library, and
 * hands it out by reference; the constructor does not call the list's Load, so that is left to the
 * caller.
 */
#include "NToolCatalog.h"

#include "NWClassID.h"

NToolCatalog_Language::NToolCatalog_Language() : NWLanguageDefinition("NTool", "NToolCatalog") {}

void NToolCatalog_Language::DefineText()
{
    SetText("NONE_AVAILABLE", "NONE AVAILABLE");
}

NToolCatalog::NToolCatalog(std::string folder)
    : NWLanguage(NUtils::NWClassID("NTool", "NToolCatalog")), mLogSource("ToolCatalog"),
      mListOfAssembly(&mLogSource, std::move(folder), nullptr, nullptr, "")
{
    NToolCatalog_Language texts;
    texts.LoadText();
}

NToolCatalog::~NToolCatalog() = default;

NToolStoreListOfAssembly& NToolCatalog::GetListOfAssembly()
{
    return mListOfAssembly;
}
