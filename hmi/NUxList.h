#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DataWidget_types.h"
#include "NListParam.h"
#include "NUxBinding.h"
#include "NUxListItem.h"

// A selection list (plain or with panel attributes) as a panel selection widget:
// the selected and the default id, and one item per entry present when it was bound.
// The panel selects an entry by writing its id to the list's value.
class NUxList : public NUxBinding<UxDataSelection, NListParam>
{
public:
    NUxList(NListParam* list, std::string base);
    ~NUxList() override;

    // The widget content and list of another binding, without its items, neither
    // observing nor registering anything: what the widget generator hands out.
    static NUxList UnboundCopy(NUxList& other);

    void Initialize(std::string prefix) override;

    size_t GetItemCount() const { return mItems.size(); }

protected:
    void Refresh(NObservable* source, void* data) override;

private:
    NUxList(NUxList& other, Unbound);

    // The id the panel marks as default: the list's default id while an entry has
    // it, -1 otherwise.
    int32_t DefaultUid() const;
    // After the list was emptied or refilled: each item follows the entry now at
    // its position, and an item whose entry was deleted lets go of it.
    void FollowEntries(void* change);

    std::vector<std::unique_ptr<NUxListItem>> mItems;
};
