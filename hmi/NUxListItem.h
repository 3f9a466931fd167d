#pragma once

#include <mutex>
#include <string>

#include "DataWidget_types.h"
#include "NListItem.h"
#include "NObserver.h"

// One entry of a selection list as one item of the panel's selection widget:
// label, visibility (the entry's enabled flag), id and an icon reference. The panel
// never writes an item; it selects through the list's value.
class NUxListItem : public UxDataSelectionItem, public NObserver
{
public:
    // Fills the item for the entry at the position, under the list's URI prefix.
    NUxListItem(NListItem* entry, int position, const std::string& prefix);
    ~NUxListItem() override;

    NUxListItem(const NUxListItem&) = delete;
    NUxListItem& operator=(const NUxListItem&) = delete;

    void UpdateObserver(NObservable* source, void* data) override;

    // Sends the fields of the entry that changed.
    void Refresh();
    // Follows another entry at the same position (the list was refilled).
    void Retarget(NListItem* entry);
    // Forgets the entry without touching it: the list has deleted it.
    void Forget();

    NListItem* GetEntry() const { return mEntry; }

private:
    static std::string ImageOf(const NListItem& entry);

    NListItem* mEntry;
    std::recursive_mutex mLock;
};
