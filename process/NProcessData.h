#pragma once

#include <string>

#include "NChuckStore.h"
#include "NLogSource.h"
#include "NMaterialLibrary.h"
#include "NProcessDataLibrary.h"
#include "NToolCatalog.h"
#include "NToolStore.h"

// All process data of the machine: lens materials, process library, tool store,
// tool catalog and chucks. The machine object owns one and runs Load once while
// it is built; afterwards the data is read and edited in memory and the setup
// stores write the changes back.
class NProcessData
{
public:
    // Builds the libraries on the working folder's "setup" and "defaults" folders;
    // reads no file.
    NProcessData();
    NProcessData(const NProcessData&) = delete;
    NProcessData& operator=(const NProcessData&) = delete;
    virtual ~NProcessData();

    // The load sequence: copies missing factory process files, loads materials,
    // process library, tool store, catalog and chucks, prepares the tool store
    // and fills in the defaults of derived materials. A NUtils::NWException stops
    // it and is logged through the caller's log source in "machine"; the data
    // then stays unloaded for the run.
    void Load(const NLogSource* machineLog);
    // Copies each factory process file that the process folder lacks.
    void SyncProcessFiles();
    // Removes stale dump files from the tool store and, unless it holds one
    // already, installs an assembly made from catalog assembly "90825".
    void InitToolStoreFolder();
    // A material derived from a factory material (its Default_Name names it)
    // takes that material's defaults, its name and ids excepted.
    void LoadNonDefaultMaterialDefaults();
    // The same for the process materials of every tool type.
    void LoadNonDefaultProcessMaterialDefaults();

    // Throws NUtils::NWException "No Process data loaded." until Load passed the
    // tool-store preparation.
    void CheckHasBeenLoaded() const;
    NMaterialLibrary* GetMaterialLibrary();
    NToolStore* GetToolStore();
    bool ProcessFilesAdded() const;

    NProcessDataLibrary* GetProcessDataLibrary();
    NToolCatalog* GetToolCatalog();
    NChuckStore* GetChuckStore();

private:
    void CreateCatalogAssembly(NToolAssembly& source);

    std::string mToolStoreFolder;
    std::string mToolCatalogFolder;
    std::string mProcessFolder;
    std::string mDefaultProcessFolder;
    std::string mChuckStoreFolder;
    NMaterialLibrary mMaterialLibrary;
    NProcessDataLibrary mProcessDataLibrary;
    NToolStore mToolStore;
    NToolCatalog mToolCatalog;
    NChuckStore mChuckStore;
    bool mHasBeenLoaded;
    bool mProcessFilesAdded;
    NLogSource mLogSource;
};
