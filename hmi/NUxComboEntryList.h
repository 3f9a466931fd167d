#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "DataWidget_types.h"
#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NListParam.h"
#include "NObserver.h"
#include "NStringParam.h"
#include "NUxBool.h"
#include "NUxDouble.h"
#include "NUxInteger.h"
#include "NUxList.h"
#include "NUxString.h"

// A combined panel entry: a selection list and one typed value field.
//
// Ordinary form: a list parameter and a value parameter shown side by side.
// Special form (a list without value parameter): each entry carries a value of its
// own; the widget shows one internal value, which takes over the value of the
// selected entry and writes the panel's edits back into it.
class NUxComboEntryList : public UxComboEntryList, public NObserver
{
public:
    // Ordinary form: the value goes into the slot of its kind (bool, integer,
    // double or text); another kind fills no slot.
    NUxComboEntryList(NParam* value, NListParam* list, std::string base);
    // Special form, to be set up with SpecialInitialize.
    NUxComboEntryList(NListParam* list, std::string base);
    ~NUxComboEntryList() override;

    NUxComboEntryList(const NUxComboEntryList&) = delete;
    NUxComboEntryList& operator=(const NUxComboEntryList&) = delete;

    // Ordinary form, with both parameters present: observes both and initialises
    // with the prefix base, value name and list name, each followed by "_".
    void Bind();
    void Initialize(std::string prefix);
    void SpecialInitialize(std::string prefix);

    void UpdateObserver(NObservable* source, void* data) override;

    // The entry as it stands, copied under its lock: once bound, notifications
    // change its fields on other threads.
    UxComboEntryList Fields();

private:
    NParam* ValueParam() const;
    bool CombinedVisibility() const;

    NIntParam* mIntParam = nullptr;
    NDoubleParam* mDoubleParam = nullptr;
    NStringParam* mStringParam = nullptr;
    NBoolParam* mBoolParam = nullptr;
    NListParam* mList = nullptr;
    // Special form: owned, shown in place of the selected entry's value.
    std::unique_ptr<NParam> mInternal;
    std::string mBaseURI;

    // The bindings whose widgets this entry carries; they keep its fields live.
    std::unique_ptr<NUxInteger> mIntBinding;
    std::unique_ptr<NUxDouble> mDoubleBinding;
    std::unique_ptr<NUxString> mStringBinding;
    std::unique_ptr<NUxBool> mBoolBinding;
    std::unique_ptr<NUxList> mListBinding;

    std::recursive_mutex mLock;
    // Set while a value is copied between the internal parameter and an entry's,
    // so the copy's own notification is not copied back.
    bool mCopying = false;
};
