#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NListItem.h"
#include "NObserver.h"
#include "NParam.h"

// Selection among owned list entries; the value is the id of the selected entry.
// Notifications carry the change kind (CHANGE_TYPE) as their data pointer.
class NListParam : public NParam, public NObserver
{
public:
    enum CHANGE_TYPE : int32_t
    {
        CHANGE_CLEARED = 3,       // all entries removed (ClearItems)
        CHANGE_FIRST_ADDED = 4,   // entry added to an empty list and selected
        CHANGE_SELECTED = 5,      // entry selected by id
        CHANGE_ADDED = 7,         // entry added to a list that had a value
        CHANGE_TOOL_SELECTED = 10 // entry selected by the per-eye tool selection
    };

    NListParam();
    // Deletes the entries.
    virtual ~NListParam();

    // Takes ownership; always notifies (4 for the first entry of an empty list,
    // which becomes selected and gives the default id, 7 otherwise).
    void AddItem(NListItem* item);
    // Deletes the entries, empties the parameter and notifies 3.
    void ClearItems();
    // Deletes the entries only; selection, index and flags stay.
    void NoLeak();
    // Selects the first entry with the id after the selected one, wrapping; a
    // sharing partner takes the selection unless partner is false.
    void GoToID(int id, CHANGE_TYPE kind, bool partner = true);
    void GoToIndex(int index, CHANGE_TYPE kind);

    // The selected entry's id; 0 without a selection.
    int GetId() const;
    // Empty while the parameter is empty or nothing is selected.
    std::string GetLabel() const;
    // A negative position gives the selected entry; null past the end.
    NListItem* GetListItem(int position) const;
    int GetNumberOfItems() const;
    int GetSelectedIndex() const;
    int GetDefaultId() const;
    // "?" while not valid, otherwise the id as one character.
    std::string ToChar() const;

    bool IsValid() const override;
    // Reads an integer id and selects it with kind 5; leaves the parameter marked
    // changed in every case.
    void SetValueAsString(const std::string& text, bool flag, void* origin, bool notify) override;
    void SetDefaultValueAsString(const std::string& text) override;
    // The id of an entry the list offers (enabled, not "(Hidden)"), or of the one
    // selected.
    std::string TextRefusal(const std::string& text) const override;
    bool IsSetToDefault() const override;
    void ResetToDefault() override;
    std::string GetDefaultToString() const override;
    std::string ToString() const override;
    void UpdateFromLink() override;
    void AutoEnableLink() override;
    void WriteObject(std::shared_ptr<NUtils::NOutputStream> stream) override;
    // Stores the index read without moving the selection.
    void ReadObject(std::shared_ptr<NUtils::NInputStream> stream) override;

    // Entries announce their own changes; the list ignores them.
    void UpdateObserver(NObservable* subject, void* data) override;

    // Keeps equal entries, otherwise rebuilds them from copies; then selects the
    // other's selected id.
    NListParam& operator=(const NListParam& other);

    static void* ChangeData(CHANGE_TYPE kind);

protected:
    // The position GoToID selects for the id: the selected entry's when it has the
    // id, otherwise the next entry with it; -1 when none has it.
    int PositionToSelect(int id) const;

    std::vector<NListItem*> mItems;
    NAtomicValue<int> mSelected; // position of the selected entry, -1 for none
    NAtomicValue<int32_t> mSelectedIndex;
    NAtomicValue<int32_t> mDefaultId;
};
