#pragma once

#include <mutex>
#include <string>

#include "NAtomicValue.h"
#include "NObservable.h"

class NParam;

// One entry of a selection list. It announces a label change with data null and
// a change of its enabled flag with data 1. Pages refill their entries on their
// own threads while the panel bindings read them on the panel's, so the label is
// kept behind the entry's lock and the flags are stored and read whole.
class NListItem : public NObservable
{
public:
    NListItem(std::string label, std::string image, int id, bool enabled, void* data);
    // A new entry with the same fields and no observers.
    NListItem(const NListItem& other);
    NListItem& operator=(const NListItem&) = delete;
    virtual ~NListItem();

    void SetLabel(std::string label);
    void SetLabel(const char* label);
    void SetEnabled(bool enabled);
    // On a change, notifies with data 3 (SetEnabled uses 1).
    void SetVisible(bool visible);
    // The user data is not shown, so nobody is told.
    void SetData(void* data);

    std::string GetLabel() const;
    std::string GetImage() const;
    int GetId() const;
    bool IsEnabled() const;
    void* GetData() const;
    bool IsVisible() const;
    // A value that belongs to this entry (not owned; null when none), such as the
    // setting a combined panel entry edits while the entry is selected.
    NParam* GetValueParam() const;
    void SetValueParam(NParam* param);

    // Equal label, image, enabled flag, data, id and visible flag.
    bool operator==(const NListItem& other) const;

private:
    mutable std::mutex mLabelLock;
    std::string mLabel;
    std::string mImage;
    int mId;
    NAtomicValue<bool> mEnabled;
    void* mData;
    NAtomicValue<bool> mVisible;
    NParam* mValueParam = nullptr;
};
