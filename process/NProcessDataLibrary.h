#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NLogSource.h"
#include "NProcessToolType.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Texts of the process library.
class NProcessDataLibrary_Language : public NUtils::NWLanguageDefinition
{
public:
    NProcessDataLibrary_Language();
    void DefineText() override;
};

// The process library: one tool type per process file of the folder, each file
// over its factory copy of the same name in the default folder.
class NProcessDataLibrary : public NUtils::NWLanguage
{
public:
    NProcessDataLibrary(std::string folder, std::string defaultFolder);
    NProcessDataLibrary(const NProcessDataLibrary&) = delete;
    NProcessDataLibrary& operator=(const NProcessDataLibrary&) = delete;
    ~NProcessDataLibrary() override;

    // Empties the library and reads every file whose name ends in its only ".xml"
    // and holds no "- Copy", in listing order. A "Material" without "name" throws
    // the store's NUtils::NWException (logged with the file's path first); the
    // files after it are not read.
    void Load();
    // The first tool type of that uid (exact); "TOOL_TYPE_DOESNT_EXIST" when none.
    NProcessToolType* GetToolType(const std::string& uid) const;

    const std::vector<std::unique_ptr<NProcessToolType>>& GetToolTypes() const;

private:
    std::string mFolder;
    std::string mDefaultFolder;
    std::vector<std::unique_ptr<NProcessToolType>> mToolTypes;
    NLogSource mLogSource;
};
