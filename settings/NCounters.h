#pragma once

#include <functional>
#include <mutex>

#include "NCounterTableRowColor.h"
#include "NGenericCounterList.h"
#include "NMachineCounters.h"
#include "NMaterialCounterList.h"
#include "NObservable.h"
#include "NObserver.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NCounterTable;
class NUIListParam;

// Texts of the counters and of their page.
class NCounters_Language : public NUtils::NWLanguageDefinition
{
public:
    NCounters_Language();
    void DefineText() override;
};

// The production counters of the machine with their files: the machine
// counters, one record per lens material and one counter per lens type. Holds
// the three tables the counters page shows and tells the page of changes. The
// start-up is counted each time the object is built.
class NCounters : public NObservable, public NObserver, public NUtils::NWLanguage
{
public:
    // fillMaterialList fills a selection list from the material library as the
    // library does for a lens (the not enabled placeholder "?" first, then one
    // item per material); without a library it is empty and the material file is
    // neither read nor written. The tool store, when given, is observed.
    NCounters(NObservable* toolStore, std::function<void(NUIListParam*)> fillMaterialList);
    ~NCounters() override;

    NCounters(const NCounters&) = delete;
    NCounters& operator=(const NCounters&) = delete;

    // A tool store change is passed on to the observers with the data 999; a
    // counter or record change recolours the machine table and is passed on.
    void UpdateObserver(NObservable* subject, void* data) override;

    // Rebuilds the machine table, colours it and returns it; the next call
    // replaces it, so callers do not keep it. The counters page rebuilds it on a
    // panel thread while the cycle's counting recolours it: both take the table
    // lock, and the rebuild stops and starts observing the counters without it.
    NCounterTable* GetMachineCounterTable();
    void UpdateMachineCounterTable();
    // Colours the data rows of the machine table by their counters' state.
    void UpdateMachineCounterTableColor();
    // Build a fresh lens-type (name, count, reset) or material (name, full, recut,
    // stop, average time, reset) table, replacing the previous one of that kind; the
    // reset cells link each counter's reset setting. Callers do not keep them.
    NCounterTable* GetLensCounterTable();
    NCounterTable* GetMaterialCounterTable();

    NMachineCounters mMachineCounters;
    NMaterialCounterList mMaterialCounters;
    NGenericCounterList mLensTypeCounters;
    // The titles of the machine table's columns, translated once.
    NUIStringParam mNameTitle;
    NUIStringParam mCycleTitle;
    NUIStringParam mLifetimeTitle;
    NUIStringParam mResetTitle;
    // Owned; the counters page builds the material and lens-type tables.
    NCounterTable* mMachineTable;
    NCounterTable* mMaterialTable;
    NCounterTable* mLensTable;
    NCounterTableRowColor mHeaderColor;
    NCounterTableRowColor mOddRowColor;
    NCounterTableRowColor mEvenRowColor;
    NCounterTableRowColor mWarningColor;
    NCounterTableRowColor mLifeReachedColor;

private:
    void StopObservingMachineCounters();

    // Guards mMachineTable, the pointer and the rows; recursive because the
    // recolouring is a public step of GetMachineCounterTable and of a count's
    // notification.
    std::recursive_mutex mMachineTableLock;

    NObservable* mToolStore;
};
