/*
 * Keeps a choice among owned entries as a position in mItems, while text values, the default and
 * the linked partner name it by id. GoToID is the centre: text input, reset, link updates and
 * assignment pass through it. It asks PositionToSelect for the entry, stores the result inside a
 * StateWrite block and notifies after that block has closed. An id can be selected once its entry
 * has been added, and the first entry added to an empty list selects itself.
 */
#include "NListParam.h"

#include <algorithm>
#include <cstdint>

#include "NInputStream.h"
#include "NIntParam.h"
#include "NOutputStream.h"

NListParam::NListParam() : NParam(PARAM_LIST, true), mSelected(-1), mSelectedIndex(0), mDefaultId(0)
{
    mValid = false;
}

NListParam::~NListParam()
{
    NoLeak();
}

void* NListParam::ChangeData(CHANGE_TYPE kind)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(kind));
}

void NListParam::AddItem(NListItem* item)
{
    // NoLeak undoes this registration before it deletes the entry.
    item->AddObserver(this, OBSERVER_TYPE_ALL);
    CHANGE_TYPE kind = CHANGE_ADDED;
    {
        StateWrite write(*this);
        mItems.push_back(item);
        // The first entry is selected even when it is disabled; the list then has a selection but
        // is not valid. Adding an entry with id 7 to an empty list gives position 0 and default id
        // 7.
        if (mEmpty)
        {
            mEmpty = false;
            mSelected = 0;
            mSelectedIndex = 0;
            mValid = mItems.front()->IsEnabled();
            mDefaultId = item->GetId();
            kind = CHANGE_FIRST_ADDED;
        }
    }
    SetChanged(nullptr);
    NotifyObservers(ChangeData(kind));
}

void NListParam::ClearItems()
{
    {
        // The default id is left as it was; the next AddItem replaces it, since mEmpty is set
        // here.
        StateWrite write(*this);
        NoLeak();
        mEmpty = true;
        mValid = false;
        mSelected = -1;
        mSelectedIndex = 0;
    }
    SetChanged(nullptr);
    NotifyObservers(ChangeData(CHANGE_CLEARED));
}

// Clearing the vector after the deletions leaves no dangling pointers, so the destructor can run
// this again after ClearItems and finds nothing to delete.
void NListParam::NoLeak()
{
    for (NListItem* item : mItems)
    {
        item->RemoveObserver(this);
        delete item;
    }
    mItems.clear();
}

// An empty list raises the empty flag and does nothing else. An id that no entry has leaves the
// selection alone and notifies nobody, yet the partner is still passed to when asked for.
void NListParam::GoToID(int id, CHANGE_TYPE kind, bool partner)
{
    const int count = static_cast<int>(mItems.size());
    if (count == 0)
    {
        StateWrite write(*this);
        mEmpty = true;
        return;
    }
    {
        StateWrite write(*this);
        mEmpty = false;
    }
    const int selected = mSelected;
    const int position = PositionToSelect(id);
    // Choosing the entry already selected ends here, with no notification and no pass to the
    // partner.
    if (position == selected && selected >= 0)
        return;
    if (position >= 0)
    {
        {
            StateWrite write(*this);
            mSelected = position;
            mSelectedIndex = position;
            mSet = true;
            mValid = mItems[position]->IsEnabled();
        }
        SetChanged(nullptr);
        NotifyObservers(ChangeData(kind));
    }
    if (partner)
        PassToPartner();
}

int NListParam::PositionToSelect(int id) const
{
    const int count = static_cast<int>(mItems.size());
    const int selected = mSelected;
    if (selected >= 0 && mItems[selected]->GetId() == id)
        return selected;
    // Search forward from the entry after the selected one, wrapping, so that
    // entries sharing an id are taken in turn. Without a selection every entry
    // is searched from the first.
    const int start = selected >= 0 ? selected + 1 : 0;
    // With a selection, one step fewer is needed because the selected entry was tested above. For
    // ids 5, 7, 5 with position 1 selected, a search for 5 tries position 2 first and returns it;
    // position 0 would come next.
    const int steps = selected >= 0 ? count - 1 : count;
    for (int step = 0; step < steps; ++step)
    {
        const int position = (start + step) % count;
        if (mItems[position]->GetId() == id)
            return position;
    }
    return -1;
}

std::string NListParam::TextRefusal(const std::string& text) const
{
    // An empty result means the text is accepted. This check comes first so that ReadInt is given
    // only text that passed as a whole number.
    const std::string notWhole = NIntParam::WholeNumberRefusal(text);
    if (!notWhole.empty())
        return notWhole;
    const int position = PositionToSelect(NIntParam::ReadInt(text));
    if (position < 0)
        return "names no entry of the list";
    // The panel shows an entry while it is enabled; "(Hidden)" stands for a choice
    // that is never offered.
    const NListItem* entry = mItems[position];
    // The entry selected now is exempt, so text naming the current value is accepted even after
    // that entry was disabled.
    if (position != mSelected && (!entry->IsEnabled() || entry->GetLabel() == "(Hidden)"))
        return "names an entry the list does not offer";
    return std::string();
}

// An index outside the list is ignored. The choice is made through the entry's id, so the rule for
// shared ids in PositionToSelect applies here too.
void NListParam::GoToIndex(int index, CHANGE_TYPE kind)
{
    if (index >= 0 && index < static_cast<int>(mItems.size()))
        GoToID(mItems[index]->GetId(), kind);
}

int NListParam::GetId() const
{
    return mSelected >= 0 ? mItems[mSelected]->GetId() : 0;
}

std::string NListParam::GetLabel() const
{
    if (mEmpty || mSelected < 0)
        return std::string();
    return mItems[mSelected]->GetLabel();
}

NListItem* NListParam::GetListItem(int position) const
{
    if (position < 0)
        return mSelected >= 0 ? mItems[mSelected] : nullptr;
    if (position >= static_cast<int>(mItems.size()))
        return nullptr;
    return mItems[position];
}

int NListParam::GetNumberOfItems() const
{
    return static_cast<int>(mItems.size());
}

int NListParam::GetSelectedIndex() const
{
    return mSelectedIndex;
}

int NListParam::GetDefaultId() const
{
    return mDefaultId;
}

std::string NListParam::ToChar() const
{
    // Id 65 gives "A", and so does 321, which is 256 + 65; id 256 has a low byte of 0 and gives an
    // empty text.
    if (!IsValid())
        return "?";
    // As "%c" formats it: the id's low byte, and a NUL ends the text.
    const char character = static_cast<char>(GetId());
    return character == '\0' ? std::string() : std::string(1, character);
}

bool NListParam::IsValid() const
{
    // Asks the entry itself instead of mValid, which is set when the selection is made, so
    // disabling the selected entry shows here at once.
    return mSelected >= 0 && mItems[mSelected]->IsEnabled();
}

void NListParam::SetValueAsString(const std::string& text, bool, void*, bool)
{
    GoToID(NIntParam::ReadInt(text), CHANGE_SELECTED);
    // Left marked so that the next plain notification reaches the observers again.
    SetChanged(nullptr);
}

void NListParam::SetDefaultValueAsString(const std::string& text)
{
    mDefaultId = NIntParam::ReadInt(text);
}

bool NListParam::IsSetToDefault() const
{
    // An empty list has no selected id to compare, so it counts as default while the default id is
    // 0.
    if (mItems.empty())
        return mDefaultId == 0;
    return GetId() == mDefaultId;
}

void NListParam::ResetToDefault()
{
    GoToID(mDefaultId, CHANGE_SELECTED);
}

std::string NListParam::GetDefaultToString() const
{
    return std::to_string(mDefaultId);
}

std::string NListParam::ToString() const
{
    return std::to_string(GetId());
}

void NListParam::UpdateFromLink()
{
    const NListParam* partner = PartnerAs<NListParam>();
    if (!mLinkEnabled || partner == nullptr)
        return;
    // GoToID would pass the selection straight back.
    mLinkEnabled = false;
    GoToID(partner->GetId(), CHANGE_SELECTED);
    mLinkEnabled = true;
}

void NListParam::AutoEnableLink()
{
    const NListParam* partner = PartnerAs<NListParam>();
    // Ids are compared, not positions, so two lists that order their entries differently can still
    // agree.
    ApplyAutoLink(partner != nullptr && partner->GetId() == GetId());
}

void NListParam::WriteObject(std::shared_ptr<NUtils::NOutputStream> stream)
{
    // ReadObject takes the base part and then the index in this same order; a change to one must
    // be made in both.
    NParam::WriteObject(stream);
    stream->WriteInt32(mSelectedIndex);
}

void NListParam::ReadObject(std::shared_ptr<NUtils::NInputStream> stream)
{
    NParam::ReadObject(stream);
    mSelectedIndex = stream->ReadInt32();
}

void NListParam::UpdateObserver(NObservable*, void*) {}

NListParam& NListParam::operator=(const NListParam& other)
{
    // The order of the entries is not compared: a list holding the same entries in another order
    // keeps its own, which is why the selection below is carried over by id and not by position.
    // Assigning a list to itself also finds equal entries and so does not clear them.
    const bool sameEntries = mItems.size() == other.mItems.size() &&
                             std::all_of(mItems.begin(), mItems.end(), [&other](const NListItem* mine) {
                                 return std::any_of(other.mItems.begin(), other.mItems.end(),
                                                    [mine](const NListItem* theirs) { return *mine == *theirs; });
                             });
    if (!sameEntries)
    {
        ClearItems();
        for (const NListItem* item : other.mItems)
            AddItem(new NListItem(*item));
    }
    // Without entries on either side this only raises the empty flag.
    GoToID(other.GetId(), CHANGE_SELECTED);
    return *this;
}
