/*
 * Joins a selection list and a typed value field into one widget whose parts are copied from the
 * bindings it owns. In the ordinary form Bind observes both given parameters and calls Initialize.
 * In the special form SpecialInitialize creates an internal parameter of the kind the entries
 * share, and UpdateObserver then copies values between it and the selected entry in both
 * directions. An empty ValueParam is what tells the special form from the ordinary one at run
 * time. The recursive lock covers the fields, and mCopying stops a copy from triggering its own
 * reverse.
 */
#include "NUxComboEntryList.h"

#include "NListItem.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIParam.h"
#include "NUIStringParam.h"
#include "NUxFields.h"

namespace
{
// A parameter without panel attributes has no visibility of its own and counts as visible.
bool IsVisible(NParam* param)
{
    const NUIParam* ui = dynamic_cast<const NUIParam*>(param);
    return ui == nullptr || ui->mVisible;
}

// A value parameter of one of the kinds a combined entry shows: plain or panel
// bool, integer, double or text.
std::unique_ptr<NParam> NewParamOfKind(int type)
{
    switch (type)
    {
    case NParam::PARAM_BOOL:
        return std::make_unique<NBoolParam>();
    case NParam::PARAM_INT:
        return std::make_unique<NIntParam>();
    case NParam::PARAM_DOUBLE:
        return std::make_unique<NDoubleParam>();
    case NParam::PARAM_STRING:
        return std::make_unique<NStringParam>();
    case NParam::PARAM_UI_BOOL:
        return std::make_unique<NUIBoolParam>();
    case NParam::PARAM_UI_INT:
        return std::make_unique<NUIIntParam>();
    case NParam::PARAM_UI_DOUBLE:
        return std::make_unique<NUIDoubleParam>();
    case NParam::PARAM_UI_STRING:
        return std::make_unique<NUIStringParam>();
    // The -1 from CommonEntryKind ends here too, so a list of mixed kinds gets no internal
    // parameter and shows only its selection.
    default:
        return nullptr;
    }
}

// Both sides are cast before anything is written, so a mismatch returns false and leaves the
// target as it was. Assigning through Kind runs that kind's own operator; through NParam
// references it would be the base class's assignment.
template <class Kind>
bool AssignAs(NParam& target, const NParam& source)
{
    Kind* to = dynamic_cast<Kind*>(&target);
    const Kind* from = dynamic_cast<const Kind*>(&source);
    if (to == nullptr || from == nullptr)
        return false;
    *to = *from;
    return true;
}

// The kind's own assignment: value, limits and default, and the panel attributes
// of a panel kind; the target notifies its observers.
void AssignByKind(NParam& target, const NParam& source)
{
    // The types must match exactly: a plain integer is not copied into a panel integer, although
    // both hold an integer.
    if (target.GetType() != source.GetType())
        return;
    switch (target.GetType())
    {
    case NParam::PARAM_BOOL:
        AssignAs<NBoolParam>(target, source);
        break;
    case NParam::PARAM_INT:
        AssignAs<NIntParam>(target, source);
        break;
    case NParam::PARAM_DOUBLE:
        AssignAs<NDoubleParam>(target, source);
        break;
    case NParam::PARAM_STRING:
        AssignAs<NStringParam>(target, source);
        break;
    case NParam::PARAM_UI_BOOL:
        AssignAs<NUIBoolParam>(target, source);
        break;
    case NParam::PARAM_UI_INT:
        AssignAs<NUIIntParam>(target, source);
        break;
    case NParam::PARAM_UI_DOUBLE:
        AssignAs<NUIDoubleParam>(target, source);
        break;
    case NParam::PARAM_UI_STRING:
        AssignAs<NUIStringParam>(target, source);
        break;
    default:
        break;
    }
}

// The kind of value all entries carry: the first entry's, -1 when it has none or
// a later entry carries another kind.
int CommonEntryKind(const NListParam& list)
{
    // The first entry decides the kind. Later entries without a value are passed over, so integer,
    // none, integer gives the integer kind, while integer, double gives -1.
    const NListItem* first = list.GetListItem(0);
    if (first == nullptr || first->GetValueParam() == nullptr)
        return -1;
    const int kind = first->GetValueParam()->GetType();
    for (int position = 1; position < list.GetNumberOfItems(); ++position)
    {
        const NParam* value = list.GetListItem(position)->GetValueParam();
        if (value != nullptr && value->GetType() != kind)
            return -1;
    }
    return kind;
}
} // namespace

NUxComboEntryList::NUxComboEntryList(NParam* value, NListParam* list, std::string base)
    : mList(list), mBaseURI(std::move(base))
{
    if (value == nullptr)
        return;
    // Plain and panel kinds share a slot because the code below needs only the common value type.
    // At most one slot is filled.
    switch (value->GetType())
    {
    case NParam::PARAM_INT:
    case NParam::PARAM_UI_INT:
        mIntParam = dynamic_cast<NIntParam*>(value);
        break;
    case NParam::PARAM_DOUBLE:
    case NParam::PARAM_UI_DOUBLE:
        mDoubleParam = dynamic_cast<NDoubleParam*>(value);
        break;
    case NParam::PARAM_STRING:
    case NParam::PARAM_UI_STRING:
        mStringParam = dynamic_cast<NStringParam*>(value);
        break;
    case NParam::PARAM_BOOL:
    case NParam::PARAM_UI_BOOL:
        mBoolParam = dynamic_cast<NBoolParam*>(value);
        break;
    default:
        break;
    }
}

// All value slots stay null here, so ValueParam returns null and UpdateObserver takes the copying
// path.
NUxComboEntryList::NUxComboEntryList(NListParam* list, std::string base) : mList(list), mBaseURI(std::move(base)) {}

NUxComboEntryList::~NUxComboEntryList()
{
    // Without the lock: each removal waits for a notification under way on
    // another thread, and that one takes the lock. Once they have returned
    // nothing calls this entry any more.
    if (NParam* value = ValueParam())
        value->RemoveObserver(this);
    if (mList != nullptr)
        mList->RemoveObserver(this);
    if (mInternal)
        mInternal->RemoveObserver(this);
    // The bindings go before the internal parameter they observe.
    mIntBinding.reset();
    mDoubleBinding.reset();
    mStringBinding.reset();
    mBoolBinding.reset();
    mListBinding.reset();
    mInternal.reset();
}

// Returns the one filled slot, or null when the value was missing, of another kind, or this is the
// special form.
NParam* NUxComboEntryList::ValueParam() const
{
    if (mIntParam != nullptr)
        return mIntParam;
    if (mDoubleParam != nullptr)
        return mDoubleParam;
    if (mStringParam != nullptr)
        return mStringParam;
    return mBoolParam;
}

// One hidden half hides the whole entry, while a missing half does not count: a visible list with
// a hidden value gives false, a visible list alone gives true.
bool NUxComboEntryList::CombinedVisibility() const
{
    NParam* value = ValueParam();
    return (value == nullptr || IsVisible(value)) && (mList == nullptr || IsVisible(mList));
}

void NUxComboEntryList::Bind()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    NParam* value = ValueParam();
    if (value == nullptr || mList == nullptr)
        return;
    // Observing starts before the fields are placed, so no change in between is missed. A
    // notification from another thread waits in UpdateObserver for the lock held here. Initialize
    // takes the same lock again, which is why it is recursive.
    value->AddObserver(this, OBSERVER_TYPE_UI);
    mList->AddObserver(this, OBSERVER_TYPE_UI);
    // With base "P", value "Speed" and list "Mode" the prefix is "P_Speed_Mode_".
    Initialize(mBaseURI + "_" + value->GetName() + "_" + mList->GetName() + "_");
}

void NUxComboEntryList::Initialize(std::string prefix)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The value and the list get bindings of their own under the same prefix. Each widget part is
    // taken through Fields, as a copy of the binding's content.
    if (mIntParam != nullptr)
    {
        mIntBinding = std::make_unique<NUxInteger>(mIntParam, prefix);
        __set_intValue(mIntBinding->Fields());
    }
    else if (mDoubleParam != nullptr)
    {
        mDoubleBinding = std::make_unique<NUxDouble>(mDoubleParam, prefix);
        __set_doubleValue(mDoubleBinding->Fields());
    }
    else if (mStringParam != nullptr)
    {
        mStringBinding = std::make_unique<NUxString>(mStringParam, prefix);
        __set_stringValue(mStringBinding->Fields());
    }
    else if (mBoolParam != nullptr)
    {
        mBoolBinding = std::make_unique<NUxBool>(mBoolParam, prefix);
        __set_boolValue(mBoolBinding->Fields());
    }
    if (mList != nullptr)
    {
        mListBinding = std::make_unique<NUxList>(mList, prefix);
        selection = mListBinding->Fields();
    }
    NUxFields::Place(visible, CombinedVisibility(), prefix + "Visible");
    __isset.visible = true;
}

void NUxComboEntryList::SpecialInitialize(std::string prefix)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mList == nullptr)
        return;
    // Null when the entries share no supported kind. The list is still bound below, but
    // UpdateObserver then copies nothing.
    mInternal = NewParamOfKind(CommonEntryKind(*mList));
    if (mInternal)
    {
        mInternal->SetName("Internal");
        // The field starts with the selected entry's value, not an empty one.
        const NListItem* selected = mList->GetListItem(-1);
        // This happens before the entry observes mInternal, so the first copy does not come back
        // through UpdateObserver as if it were an edit from the panel.
        if (selected != nullptr && selected->GetValueParam() != nullptr)
            AssignByKind(*mInternal, *selected->GetValueParam());
        switch (mInternal->GetType())
        {
        case NParam::PARAM_BOOL:
        case NParam::PARAM_UI_BOOL:
            mBoolBinding = std::make_unique<NUxBool>(dynamic_cast<NBoolParam*>(mInternal.get()), prefix);
            __set_boolValue(mBoolBinding->Fields());
            // Replaces the visibility that came from the binding with a constant true. Hiding is
            // left to the visible field of the whole entry, set at the end.
            boolValue.visible = UxBool();
            boolValue.visible.value = true;
            boolValue.__isset.visible = true;
            break;
        case NParam::PARAM_INT:
        case NParam::PARAM_UI_INT:
            mIntBinding = std::make_unique<NUxInteger>(dynamic_cast<NIntParam*>(mInternal.get()), prefix);
            __set_intValue(mIntBinding->Fields());
            intValue.visible = UxBool();
            intValue.visible.value = true;
            intValue.__isset.visible = true;
            break;
        case NParam::PARAM_DOUBLE:
        case NParam::PARAM_UI_DOUBLE:
            mDoubleBinding = std::make_unique<NUxDouble>(dynamic_cast<NDoubleParam*>(mInternal.get()), prefix);
            __set_doubleValue(mDoubleBinding->Fields());
            doubleValue.visible = UxBool();
            doubleValue.visible.value = true;
            doubleValue.__isset.visible = true;
            break;
        // Only the two text kinds are left, since NewParamOfKind creates nothing beyond the kinds
        // handled here.
        default:
            mStringBinding = std::make_unique<NUxString>(dynamic_cast<NStringParam*>(mInternal.get()), prefix);
            __set_stringValue(mStringBinding->Fields());
            stringValue.visible = UxBool();
            stringValue.visible.value = true;
            stringValue.__isset.visible = true;
            break;
        }
        // From here on a change of the internal parameter is written into the selected entry.
        mInternal->AddObserver(this, OBSERVER_TYPE_ALL);
    }
    mList->AddObserver(this, OBSERVER_TYPE_ALL);
    mListBinding = std::make_unique<NUxList>(mList, prefix);
    selection = mListBinding->Fields();
    // The step up to NParam lets the dynamic cast look across to NUIParam; a list without panel
    // attributes gives null and an empty label.
    const NUIParam* ui = dynamic_cast<const NUIParam*>(static_cast<NParam*>(mList));
    label.value = ui != nullptr ? ui->GetUILabel() : std::string();
    // Equals CombinedVisibility in this form, as there is no value parameter to consider.
    NUxFields::Place(visible, IsVisible(mList), prefix + "Visible");
    __isset.visible = true;
}

UxComboEntryList NUxComboEntryList::Fields()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The cast cuts the result down to the widget content, leaving out bindings and lock. The copy
    // is complete before the lock is released.
    return static_cast<const UxComboEntryList&>(*this);
}

void NUxComboEntryList::UpdateObserver(NObservable* source, void*)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Done for both forms and for whichever parameter notified; the value copying below belongs to
    // the special form alone.
    NUxFields::CreateUpdateIfNeeded(visible, CombinedVisibility());
    if (mList == nullptr || ValueParam() != nullptr || !mInternal || mCopying)
        return;
    // Position -1 asks for the selected entry. If there is none, or it carries no value, the
    // internal parameter keeps what it last held.
    const NListItem* selected = mList->GetListItem(-1);
    NParam* entryValue = selected != nullptr ? selected->GetValueParam() : nullptr;
    if (entryValue == nullptr)
        return;
    // The assignment notifies observers and can re-enter this method on the same thread, where the
    // recursive lock lets it through. The flag makes that nested call return after the visibility
    // update. Without it, a copy from the entry into mInternal would at once be written back.
    mCopying = true;
    // When the selection moves from an entry holding 5 to one holding 8, the list is the source
    // and mInternal becomes 8. When the panel then enters 9, mInternal is the source and the
    // selected entry becomes 9.
    if (source == mList)
        AssignByKind(*mInternal, *entryValue);
    else if (source == mInternal.get())
        AssignByKind(*entryValue, *mInternal);
    mCopying = false;
}
