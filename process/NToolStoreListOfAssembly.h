#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NToolAssembly.h"

class NLogSource;
class NMaterialLibrary;
class NProcessDataLibrary;

// The tool assembly files of one folder.
class NToolStoreListOfAssembly
{
public:
    // The libraries may be absent (the catalog has none); the log source is the
    // owner's.
    NToolStoreListOfAssembly(NLogSource* log, std::string folder, NProcessDataLibrary* processLibrary,
                             NMaterialLibrary* materialLibrary, std::string defaultFolder);
    NToolStoreListOfAssembly(const NToolStoreListOfAssembly&) = delete;
    NToolStoreListOfAssembly& operator=(const NToolStoreListOfAssembly&) = delete;
    virtual ~NToolStoreListOfAssembly();

    // Deletes the assemblies held, then loads every file whose name ends in its
    // only ".xml", is no ".counters.xml" file and whose path holds no "- Copy", in
    // listing order. An assembly that throws while loading (logged with its path)
    // stops the list; the assemblies loaded before stay.
    void Load();
    // Takes the assembly.
    void Append(NToolAssembly* assembly);

    const std::vector<std::unique_ptr<NToolAssembly>>& GetAssemblies() const;
    std::string GetFolder() const;
    NProcessDataLibrary* GetProcessLibrary() const;
    NMaterialLibrary* GetMaterialLibrary() const;

private:
    std::string mFolder;
    std::string mDefaultFolder;
    std::vector<std::unique_ptr<NToolAssembly>> mAssemblies;
    NLogSource* mLog;
    NProcessDataLibrary* mProcessLibrary;
    NMaterialLibrary* mMaterialLibrary;
};
