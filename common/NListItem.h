#pragma once

#include <string>

#include "NObservable.h"

// One entry of a selection list. It announces a label change with data null and
// a change of its enabled flag with data 1.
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

    // Equal label, image, enabled flag, data, id and visible flag.
    bool operator==(const NListItem& other) const;

private:
    std::string mLabel;
    std::string mImage;
    int mId;
    bool mEnabled;
    void* mData;
    bool mVisible;
};
