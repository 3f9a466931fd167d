#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NDynamicSetupFile.h"
#include "NParamGroup.h"

class NMaterialCounter;

// One counter record per lens material, kept in the checksummed setup file
// "./setup/materials.counters.xml": the group "materialCounters" with one group
// "counters" per record, in list order.
class NMaterialCounterList
{
public:
    NMaterialCounterList();
    // Takes the file off the store's save thread, then destroys the records.
    virtual ~NMaterialCounterList();

    NMaterialCounterList(const NMaterialCounterList&) = delete;
    NMaterialCounterList& operator=(const NMaterialCounterList&) = delete;

    // The first record with exactly this name, else a new one appended (and
    // stored with the file unless it is "?", the label of no material). Never null.
    NMaterialCounter* GetMaterialCounter(std::string name);
    // Reads the file and makes one record per stored group, in file order. A file
    // that cannot be read is set aside and the list starts empty.
    void Load();
    // Writes the file now, then leaves it to the checksummed store's save thread.
    void SaveAndRegister();
    void Save();

    std::vector<NMaterialCounter*> mCounters;
    NUtils::NParamGroup mGroup;

private:
    NMaterialCounter* AddRecord(const std::string& name, bool stored);

    // Built after the group and destroyed before the records, whose parameters
    // its items observe.
    std::unique_ptr<NDynamicSetupFile> mFile;
    bool mRegistered;
};
