/*
 * Loads one NProcessToolType per process file and answers lookups by uid. Load drops the previous
 * tool types, scans the folder, skips names the file rules refuse and pairs each remaining file
 * with the factory copy of the same name. The library owns the tool types, so pointers from
 * GetToolType and GetToolTypes are valid only until the next Load.
 */
#include "NProcessDataLibrary.h"

#include "NLog.h"
#include "NProcessFiles.h"
#include "NWClassID.h"
#include "NWException.h"

NProcessDataLibrary_Language::NProcessDataLibrary_Language() : NWLanguageDefinition("NTool", "NProcessDataLibrary") {}

void NProcessDataLibrary_Language::DefineText()
{
    SetText("TOOL_TYPE_DOESNT_EXIST", "Tool type <%TOOL_TYPE_NAME%> doesn't exist");
}

NProcessDataLibrary::NProcessDataLibrary(std::string folder, std::string defaultFolder)
    : NWLanguage(NUtils::NWClassID("NTool", "NProcessDataLibrary")), mFolder(std::move(folder)),
      mDefaultFolder(std::move(defaultFolder)), mLogSource("ProcessDataLibrary")
{
    NProcessDataLibrary_Language texts;
    texts.LoadText();
}

NProcessDataLibrary::~NProcessDataLibrary() = default;

void NProcessDataLibrary::Load()
{
    // Each destroyed tool type withdraws its file from the save thread, so this comes before the
    // same paths are opened again.
    mToolTypes.clear();
    for (const std::string& path : NProcessFiles::ScanFolder(mFolder, &mLogSource))
    {
        // A name such as "a.xml.xml" is refused too, because its first ".xml" is not at the end.
        if (!NProcessFiles::EndsWithOnlyXml(path) || NProcessFiles::IsCopy(path))
        {
            NLog::Log(&mLogSource, NLog::LOG_TOOLS, NLog::LOG_WARNING, "Ignoring file <%s>", path.c_str());
            continue;
        }
        NLog::Log(&mLogSource, NLog::LOG_TOOLS, NLog::LOG_INFO, "Loading file <%s>", path.c_str());
        // The names are joined without a separator, so mDefaultFolder has to end with "/".
        NProcessToolType* toolType = new NProcessToolType(path, mDefaultFolder + NProcessFiles::FileName(path));
        // The library takes ownership before reading; if Load throws, the tool type stays in the
        // list with the materials it had read.
        mToolTypes.emplace_back(toolType);
        try
        {
            toolType->Load(&mLogSource);
        }
        catch (const NUtils::NWException& error)
        {
            NLog::Log(&mLogSource, NLog::LOG_TOOLS, NLog::LOG_ERROR, "Unable to load file <%s>: %s", path.c_str(),
                      error.ToString().c_str());
            // Passing the error on ends the loop, so later files stay unread.
            throw;
        }
    }
}

NProcessToolType* NProcessDataLibrary::GetToolType(const std::string& uid) const
{
    for (const std::unique_ptr<NProcessToolType>& toolType : mToolTypes)
    {
        // Where two files carry the same uid, the one listed first wins.
        if (toolType->uid.GetValue() == uid)
            return toolType.get();
    }
    throw NUtils::NWException(NUtils::NWStringID(&GetOwner(), "TOOL_TYPE_DOESNT_EXIST"),
                              NUtils::NWStringVar("TOOL_TYPE_NAME", uid));
}

const std::vector<std::unique_ptr<NProcessToolType>>& NProcessDataLibrary::GetToolTypes() const
{
    return mToolTypes;
}
