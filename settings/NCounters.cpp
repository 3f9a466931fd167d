/*
 * Sets up the machine, lens-type and material counters and turns each group into a table whose
 * cells point at the live parameters. A changed count arrives in UpdateObserver, which recolours
 * the machine table and passes the notice on. Building a group's table is also what starts
 * observing that group, so its changes are not passed on before the first build. The machine table
 * is replaced and coloured under its lock, as more than one thread uses it.
 */
#include "NCounters.h"

#include <cstdio>

#include "NCounterTable.h"
#include "NGenericCounter.h"
#include "NListItem.h"
#include "NMaterialCounter.h"
#include "NPartCounter.h"
#include "NSetupFileCheck.h"
#include "NUIListParam.h"
#include "NWClassID.h"

NCounters_Language::NCounters_Language() : NWLanguageDefinition("VQX", "NCounters") {}

void NCounters_Language::DefineText()
{
    // These ids are the keys used by the constructor for the column titles and by the lens and
    // material tables for their headers.
    SetText("NAME", "Name");
    SetText("LOCATION", "Location");
    SetText("CYCLE", "Cycles");
    SetText("LIFETIME", "Lifetime");
    SetText("RESET", "Reset");
    SetText("STOP_COUNT", "Stop");
    SetText("RECUT_COUNT", "Recut");
    SetText("FULL_COUNT", "Full");
    SetText("AVG_TIME", "Avg Time");
    SetText("COUNT", "Count");
}

// The header, odd and even rows share one blue and differ only in alpha: 150, 60 and 80.
NCounters::NCounters(NObservable* toolStore, std::function<void(NUIListParam*)> fillMaterialList)
    : NWLanguage(NUtils::NWClassID("VQX", "NCounters")), mMachineTable(nullptr), mMaterialTable(nullptr),
      mLensTable(nullptr), mHeaderColor(56, 112, 233, 150), mOddRowColor(56, 112, 233, 60),
      mEvenRowColor(56, 112, 233, 80), mWarningColor(255, 159, 159, 255), mLifeReachedColor(255, 247, 120, 255),
      mToolStore(toolStore)
{
    NCounters_Language texts;
    texts.LoadText();

    mMachineCounters.AddCounter("software_start", false, 0);
    mMachineCounters.AddCounter("lenses_blocked", false, 2147483647);
    NSetupFileCheck::Load(&mMachineCounters.mAddress);
    NUIIntParam& starts = mMachineCounters.GetCounter("software_start")->counter;
    // Raised after the load, so the stored number is the one that grows: a stored 41 becomes 42.
    // Raised before it, the new value could be replaced by the one from the file.
    starts.SetValue(starts.GetValue() + 1);

    mLensTypeCounters.AddCounter("SV");
    mLensTypeCounters.AddCounter("PR");
    mLensTypeCounters.AddCounter("BF");
    // AddCounter only registers the counts, so the file is read once here, after the three of them
    // are known.
    NSetupFileCheck::Load(&mLensTypeCounters.mAddress);

    mNameTitle.Init(GetTranslatedText("NAME").GetText(), "NAME");
    mCycleTitle.Init(GetTranslatedText("CYCLE").GetText(), "CYCLE");
    mLifetimeTitle.Init(GetTranslatedText("LIFETIME").GetText(), "LIFETIME");
    mResetTitle.Init(GetTranslatedText("RESET").GetText(), "RESET");

    if (fillMaterialList)
    {
        mMaterialCounters.Load();
        mMaterialCounters.SaveAndRegister();
        NUIListParam materials;
        fillMaterialList(&materials);
        for (int i = 0; i < materials.GetNumberOfItems(); ++i)
        {
            const NListItem* item = materials.GetListItem(i);
            // Skips the placeholder "?", which is not enabled, so no record is requested under
            // that label.
            if (item->IsEnabled())
                mMaterialCounters.GetMaterialCounter(item->GetLabel());
        }
        // Saved again because the loop may have changed the set of records since the first save.
        mMaterialCounters.Save();
    }
    for (NMaterialCounter* record : mMaterialCounters.mCounters)
        record->UpdateAverageTime();
    // Observing the tool store is the last step, so a change is passed on only when the counters
    // and titles are ready.
    if (mToolStore != nullptr)
        mToolStore->AddObserver(this);
}

// Observation ends before the tables are deleted, because a notice from a machine, lens-type or
// material counter makes UpdateObserver use the machine table.
NCounters::~NCounters()
{
    if (mToolStore != nullptr)
        mToolStore->RemoveObserver(this);
    StopObservingMachineCounters();
    for (NMaterialCounter* record : mMaterialCounters.mCounters)
        record->RemoveObserver(this);
    for (NGenericCounter* counter : mLensTypeCounters.mCounters)
        counter->Count.RemoveObserver(this);
    delete mMachineTable;
    delete mMaterialTable;
    delete mLensTable;
}

// Lets go of both values that decide a row's warning colour. Hidden counters are included, since
// they are observed as well.
void NCounters::StopObservingMachineCounters()
{
    for (NPartCounter* counter : mMachineCounters.mCounters)
    {
        counter->counter.RemoveObserver(this);
        counter->life.RemoveObserver(this);
    }
}

void NCounters::UpdateObserver(NObservable* subject, void*)
{
    // The null check matters without a tool store: mToolStore is then null, and a null subject
    // would otherwise count as a tool store change.
    if (subject != nullptr && subject == mToolStore)
    {
        SetChanged();
        // The 999 is a number carried in the pointer argument, not an address; an observer may
        // compare it but must not dereference it.
        NotifyObservers(reinterpret_cast<void*>(999));
        return;
    }
    {
        // The lock is limited to this block, so it is released before the observers are notified
        // below.
        std::lock_guard<std::recursive_mutex> lock(mMachineTableLock);
        if (mMachineTable != nullptr)
        {
            if (!mMachineTable->mRows.empty())
                mMachineTable->mRows[0].mColor = mHeaderColor;
            UpdateMachineCounterTableColor();
        }
    }
    SetChanged();
    NotifyObservers();
}

NCounterTable* NCounters::GetMachineCounterTable()
{
    std::printf("NCounters::GetMachineCounterTable\n");
    // Has to come first: it creates the table and its header, without which the access to row 0
    // below would not be valid.
    UpdateMachineCounterTable();
    std::lock_guard<std::recursive_mutex> lock(mMachineTableLock);
    mMachineTable->mRows[0].mColor = mHeaderColor;
    UpdateMachineCounterTableColor();
    return mMachineTable;
}

void NCounters::UpdateMachineCounterTable()
{
    // The counters are let go of, and the old table deleted, outside the table
    // lock: letting go waits for a count that is being told on the cycle
    // thread, and telling it takes the table lock to recolour.
    StopObservingMachineCounters();
    // The new table is filled through a local pointer and becomes mMachineTable only when
    // complete, so a recolouring on another thread sees the old table or the finished new one.
    NCounterTable* table = new NCounterTable();
    table->SetColumSize(0, 0.5);
    // The name takes half the width and the three other columns a sixth each: 0.5 + 3/6 = 1.
    for (unsigned column = 1; column <= 3; ++column)
        table->SetColumSize(column, 1.0 / 6);
    NCounterTableRow* header = table->AddRow();
    for (const NUIStringParam* title : {&mNameTitle, &mCycleTitle, &mLifetimeTitle, &mResetTitle})
        header->mCells.emplace_back(NCounterCell::CELL_HEADER, title->GetValue(), nullptr);
    for (NPartCounter* counter : mMachineCounters.mCounters)
    {
        // A hidden counter gets no row, yet it is observed below like the others.
        if (!counter->mHidden)
        {
            NCounterTableRow* row = table->AddRow();
            row->mCells.emplace_back(NCounterCell::CELL_LABEL, counter->mName, nullptr);
            // UpdateMachineCounterTableColor reads the counter back from the data of cell 1, so
            // this cell must stay second and carry the counter.
            row->mCells.emplace_back(NCounterCell::CELL_INT, &counter->counter, false, counter);
            row->mCells.emplace_back(NCounterCell::CELL_INT, &counter->life, true, counter);
            // The reset is bound to the count itself, so a press writes 0 straight into it.
            row->mCells.emplace_back(NCounterCell::CELL_RESET, &counter->counter, false, nullptr);
        }
    }
    NCounterTable* old = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(mMachineTableLock);
        old = mMachineTable;
        mMachineTable = table;
    }
    delete old;
    // Observing starts after the exchange, so a count reported from here on recolours the new
    // table.
    for (NPartCounter* counter : mMachineCounters.mCounters)
    {
        counter->counter.AddObserver(this);
        counter->life.AddObserver(this);
    }
}

void NCounters::UpdateMachineCounterTableColor()
{
    std::lock_guard<std::recursive_mutex> lock(mMachineTableLock);
    if (mMachineTable == nullptr)
        return;
    // Starts at 1 to leave the header's colour alone.
    for (std::size_t i = 1; i < mMachineTable->mRows.size(); ++i)
    {
        NCounterTableRow& row = mMachineTable->mRows[i];
        // The plain colour is set first each time, so a row loses its warning once the count is
        // reset or the life is raised. Row 1, the first counter, is odd.
        row.mColor = i % 2 == 1 ? mOddRowColor : mEvenRowColor;
        const NPartCounter* counter = static_cast<const NPartCounter*>(row.mCells[1].mData);
        const double count = counter->counter.GetValue();
        // The warning value is a fraction of the life: with a life of 200 and a warning of 0.5 the
        // row changes colour from a count of 100. A life of 0 puts the limit at 0.
        if (count >= static_cast<double>(counter->life.GetValue()) * counter->warning.GetValue())
            row.mColor = mWarningColor;
    }
}

NCounterTable* NCounters::GetLensCounterTable()
{
    std::printf("NCounters::GetLensCounterTable\n");
    // The old table's counters are released before it is replaced; on the first call mLensTable is
    // null and deleting it does nothing.
    for (NGenericCounter* counter : mLensTypeCounters.mCounters)
        counter->Count.RemoveObserver(this);
    delete mLensTable;
    mLensTable = new NCounterTable();
    for (unsigned column = 0; column < 3; ++column)
        mLensTable->SetColumSize(column, 1.0 / 3);
    NCounterTableRow* header = mLensTable->AddRow();
    for (const char* id : {"NAME", "COUNT", "RESET"})
        header->mCells.emplace_back(NCounterCell::CELL_HEADER, GetTranslatedText(id).GetText(), nullptr);
    for (NGenericCounter* counter : mLensTypeCounters.mCounters)
    {
        NCounterTableRow* row = mLensTable->AddRow();
        row->mCells.emplace_back(NCounterCell::CELL_LABEL, counter->Name.GetValue(), nullptr);
        row->mCells.emplace_back(NCounterCell::CELL_INT, &counter->Count, false, counter);
        // Bound to Reset, not to Count: a press writes 0 there, and the counter then clears its
        // own count and sets Reset back to 1.
        row->mCells.emplace_back(NCounterCell::CELL_RESET, &counter->Reset, false, counter);
    }
    // A lens-type counter is not observable itself; its count is.
    for (NGenericCounter* counter : mLensTypeCounters.mCounters)
        counter->Count.AddObserver(this);
    return mLensTable;
}

NCounterTable* NCounters::GetMaterialCounterTable()
{
    std::printf("NCounters::GetMaterialCounterTable\n");
    for (NMaterialCounter* record : mMaterialCounters.mCounters)
        record->RemoveObserver(this);
    delete mMaterialTable;
    mMaterialTable = new NCounterTable();
    for (unsigned column = 0; column < 6; ++column)
        mMaterialTable->SetColumSize(column, 1.0 / 6);
    NCounterTableRow* header = mMaterialTable->AddRow();
    for (const char* id : {"NAME", "FULL_COUNT", "RECUT_COUNT", "STOP_COUNT", "AVG_TIME", "RESET"})
        header->mCells.emplace_back(NCounterCell::CELL_HEADER, GetTranslatedText(id).GetText(), nullptr);
    header->mColor = mHeaderColor;
    for (NMaterialCounter* record : mMaterialCounters.mCounters)
    {
        NCounterTableRow* row = mMaterialTable->AddRow();
        row->mCells.emplace_back(NCounterCell::CELL_LABEL, record->Name.GetValue(), nullptr);
        row->mCells.emplace_back(NCounterCell::CELL_INT, &record->FullCount, false, record);
        row->mCells.emplace_back(NCounterCell::CELL_INT, &record->RecutCount, false, record);
        row->mCells.emplace_back(NCounterCell::CELL_INT, &record->StopCount, false, record);
        row->mCells.emplace_back(NCounterCell::CELL_DOUBLE, &record->AvgTime, false, record);
        row->mCells.emplace_back(NCounterCell::CELL_RESET, &record->Reset, false, record);
        // The size already includes the new row, so the first record gives 2 and the odd colour,
        // matching the machine table's first counter.
        row->mColor = mMaterialTable->mRows.size() % 2 == 0 ? mOddRowColor : mEvenRowColor;
    }
    // Here the record itself is observed, unlike the lens-type counters, where it is the count.
    for (NMaterialCounter* record : mMaterialCounters.mCounters)
        record->AddObserver(this);
    return mMaterialTable;
}
