#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "NObserver.h"
#include "NParam.h"
#include "NSpinLock.h"

// One value of a checksummed setup file, kept as text. While linked to a parameter
// it observes it and takes the parameter's text form at every change; the texts
// are guarded by a lock of their own because parameters change on any thread
// while the save thread writes the item out.
class NDynamicSetupData final : public NObserver
{
public:
    // An item named after the parameter and linked to it, holding its texts.
    explicit NDynamicSetupData(NParam* param);
    // An unlinked item with the value and default texts read from a file (empty by default).
    // Inline, as are the steps that link it: a file read makes one for each of its items.
    explicit NDynamicSetupData(std::string_view name, std::string_view value = std::string_view(),
                               std::string_view defaultValue = std::string_view())
        : mName(name), mValue(value), mDefaultValue(), mParam(nullptr), mChanged(false), mMarked(false)
    {
        // Most items are read without a default.
        if (!defaultValue.empty())
            mDefaultValue.assign(defaultValue.data(), defaultValue.size());
    }
    // Leaves the parameter's observer list when linked.
    ~NDynamicSetupData() override;

    NDynamicSetupData(const NDynamicSetupData&) = delete;
    NDynamicSetupData& operator=(const NDynamicSetupData&) = delete;

    // Items come and go by the thousand when a file is read and dropped: they are
    // carved from large blocks, and the room of a deleted item serves the next one.
    static void* operator new(std::size_t size);
    static void operator delete(void* item, std::size_t size);
    // Deletes every item of the list, giving their room back in one step.
    static void DeleteItems(const std::vector<NDynamicSetupData*>& items);

    // Links the item to the parameter. With applyStored the parameter takes the
    // item's value and default texts; otherwise the item takes the parameter's.
    // Then the item observes the parameter. Throws NUtils::NWException when the
    // item is linked already or the names differ; nothing changes then.
    void LinkParam(NParam* param, bool applyStored);
    // Takes the linked parameter's text form and raises the changed flag.
    void UpdateObserver(NObservable* subject, void* data) override;

    std::string GetName() const;
    std::string GetValue() const;
    std::string GetDefaultValue() const;
    NParam* GetParam() const;
    bool HasChanged() const;

private:
    friend class NDynamicSetupVectorOfData;
    friend class NDynamicSetupGroup;

    // LinkParam once the caller has made sure that the item is unlinked and named
    // after the parameter.
    void Link(NParam* param, bool applyStored);
    // Link with applyStored, the tree lock held: the texts of an unlinked item change only
    // under it, so the parameter reads them in place.
    void LinkStored(NParam* param)
    {
        param->SetValueAsString(mValue, false, nullptr, true);
        param->SetDefaultValueAsString(mDefaultValue);
        mParam = param;
        param->AddObserver(this, OBSERVER_TYPE_ALL);
    }
    void SetValue(std::string_view value);
    void SetDefaultValue(std::string_view value);

    std::string mName;
    std::string mValue;
    std::string mDefaultValue;
    NParam* mParam;
    std::atomic<bool> mChanged;
    // Raised while the structure is brought in line: a marked item is deleted.
    bool mMarked;
    mutable NSpinLock mTextLock;
};
