/*
 * Reads the tool assembly files of one folder into a list that owns them, and hands out that list
 * together with the folder and libraries given at construction. Load filters the scanned paths by
 * name, puts a new assembly in the list and then lets it read its file; Append adds an assembly
 * built elsewhere. A further Load deletes what either of them added, so raw pointers taken from
 * the list end there.
 */
#include "NToolStoreListOfAssembly.h"

#include <iostream>

#include "NLog.h"
#include "NProcessFiles.h"
#include "NWException.h"

NToolStoreListOfAssembly::NToolStoreListOfAssembly(NLogSource* log, std::string folder,
                                                   NProcessDataLibrary* processLibrary,
                                                   NMaterialLibrary* materialLibrary, std::string defaultFolder)
    : mFolder(std::move(folder)), mDefaultFolder(std::move(defaultFolder)), mLog(log), mProcessLibrary(processLibrary),
      mMaterialLibrary(materialLibrary)
{
}

NToolStoreListOfAssembly::~NToolStoreListOfAssembly() = default;

void NToolStoreListOfAssembly::Load()
{
    mAssemblies.clear();
    std::cout << "Loading tools from " << mFolder << std::endl;
    const std::vector<std::string> files = NProcessFiles::ScanFolder(mFolder, mLog);
    std::cout << "NToolStoreListOfAssembly found " << files.size() << " files" << std::endl;
    for (const std::string& path : files)
    {
        const std::string fileName = NProcessFiles::FileName(path);
        const bool validName =
            fileName.find(".counters.xml") == std::string::npos && NProcessFiles::EndsWithOnlyXml(fileName);
        const bool copy = NProcessFiles::IsCopy(path);
        if (!validName || copy)
        {
            // Names the test that failed: "a - Copy.xml" gives "copy", "notes.txt" gives "not
            // valid", and a path failing both gives the third text.
            const char* reason = !copy ? "not valid" : (validName ? "copy" : "not valid and or copy");
            NLog::Log(mLog, NLog::LOG_TOOLS, NLog::LOG_WARNING, "Ignoring file <%s> because %s", path.c_str(), reason);
            continue;
        }
        NLog::Log(mLog, NLog::LOG_TOOLS, NLog::LOG_INFO, "Loading file <%s>", path.c_str());
        NToolAssembly* assembly = new NToolAssembly(path, mProcessLibrary, mMaterialLibrary, mDefaultFolder);
        // The list owns the assembly before its file is read, so an exception leaks nothing; the
        // assembly that failed then stays as the last entry.
        mAssemblies.emplace_back(assembly);
        try
        {
            assembly->Load(mLog);
        }
        catch (const NUtils::NWException& error)
        {
            NLog::Log(mLog, NLog::LOG_TOOLS, NLog::LOG_ERROR, "Unable to load file <%s>: %s", path.c_str(),
                      error.ToString().c_str());
            // Passes the same exception on after logging the path. Exceptions of other types leave
            // without this log line.
            throw;
        }
    }
}

void NToolStoreListOfAssembly::Append(NToolAssembly* assembly)
{
    mAssemblies.emplace_back(assembly);
}

const std::vector<std::unique_ptr<NToolAssembly>>& NToolStoreListOfAssembly::GetAssemblies() const
{
    return mAssemblies;
}

std::string NToolStoreListOfAssembly::GetFolder() const
{
    return mFolder;
}

NProcessDataLibrary* NToolStoreListOfAssembly::GetProcessLibrary() const
{
    return mProcessLibrary;
}

NMaterialLibrary* NToolStoreListOfAssembly::GetMaterialLibrary() const
{
    return mMaterialLibrary;
}
