#pragma once

#include <set>
#include <string>

#include "NLogSource.h"
#include "NObservable.h"
#include "NObserver.h"
#include "NStringParam.h"
#include "NToolStoreListOfAssembly.h"
#include "NToolStoreLocation.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NListParam;
class NMaterialLibrary;
class NProcessDataLibrary;

// Texts of the tool store.
class NToolStore_Language : public NUtils::NWLanguageDefinition
{
public:
    NToolStore_Language();
    void DefineText() override;
};

// The installed tool assemblies and which of them is mounted on the main spindle
// and on the drill. The mounted uids are kept in "toolsInstalled.xml" of the
// periodic setup store; an assembly of the four-axes kind goes on the drill, any
// other on the main spindle, one assembly per location.
class NToolStore : public NObserver, public NObservable, public NUtils::NWLanguage
{
public:
    NToolStore(std::string folder, std::string catalogFolder, NProcessDataLibrary* processLibrary,
               NMaterialLibrary* materialLibrary);
    NToolStore(const NToolStore&) = delete;
    NToolStore& operator=(const NToolStore&) = delete;
    // Takes the two uid parameters out of the periodic store, which outlives it.
    ~NToolStore() override;

    // Loads the mounted uids and the assemblies (a failing assembly throws, see
    // NToolStoreListOfAssembly::Load), mounts the assemblies whose uid is stored,
    // and saves every assembly file (but those it could not read).
    void Load();
    // Keeps the mounts in line when an assembly's "IsInstalled" changes: a mounted
    // assembly takes its location from any other of its kind and its uid is
    // stored; an assembly taken off clears the stored uid when it held it. Then the
    // locations take the stored uids and the store's observers are told.
    void UpdateObserver(NObservable* subject, void* data) override;
    // Appends the tools of every assembly that can do the phase on the material:
    // enabled when mounted and, with byGeometry, only "BEVEL" tools unless
    // nonBevel, only other tools with nonBevel. A tool whose tool type lacks the
    // material or the phase is left out (logged once per tool, material and phase).
    void GetListOfTool(NListParam* list, std::string material, std::string phase, bool nonBevel, bool byGeometry);

    NToolStoreListOfAssembly& GetListOfAssembly();
    NToolStoreLocation* GetMainSpindle();
    NToolStoreLocation* GetDrill();
    bool IsLoaded() const;

    NStringParam MainSpindleUID;
    NStringParam DrillUID;

private:
    NToolStoreLocation* LocationFor(const NToolAssembly& assembly);
    NStringParam& UidFor(const NToolAssembly& assembly);

    NLogSource mLogSource;
    NToolStoreLocation mMainSpindle;
    NToolStoreLocation mDrill;
    NToolStoreListOfAssembly mListOfAssembly;
    bool mLoaded;
    // Set while a mount takes the others of its kind off, so that their
    // notifications leave the uid just stored alone.
    bool mPlacing;
    std::set<std::string> mReportedGaps;
};
