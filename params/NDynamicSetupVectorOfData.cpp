/*
 * Keeps the items in an ordered list with a hash index over their names. The index stores
 * positions in the list, so appending adds an entry or rebuilds a full table, and deleting, which
 * shifts positions, is followed by a rebuild. SyncData matches the items to the parameters of a
 * group, while ImportData applies texts read from a file and passes them on to linked parameters.
 */
#include "NDynamicSetupVectorOfData.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "NDynamicSetupData.h"
#include "NParam.h"
#include "NParamGroup.h"
#include "NWException.h"
#include "XMLNode.h"

NDynamicSetupVectorOfData::NDynamicSetupVectorOfData()
    : NDynamicSetupVectorOfData(std::make_shared<std::recursive_mutex>())
{
}

NDynamicSetupVectorOfData::NDynamicSetupVectorOfData(std::shared_ptr<std::recursive_mutex> treeLock)
    : mData(), mDataSlots(), mTreeLock(std::move(treeLock))
{
}

NDynamicSetupVectorOfData::~NDynamicSetupVectorOfData()
{
    NDynamicSetupData::DeleteItems(mData);
}

void NDynamicSetupVectorOfData::AddParam(NParam* param)
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    AppendData(new NDynamicSetupData(param));
}

void NDynamicSetupVectorOfData::AppendData(NDynamicSetupData* data)
{
    mData.push_back(data);
    // The count asked for already includes the new item. A rebuild lists it with the others, so
    // IndexData is needed only when the table stays. Asking for twice the count, such as 18 at the
    // ninth item, keeps rebuilds rare.
    if (!mDataSlots.Holds(mData.size()))
        RebuildIndex(mData.size() * 2);
    else
        IndexData(mData.size() - 1);
}

void NDynamicSetupVectorOfData::ReserveData(std::size_t count)
{
    mData.reserve(count);
    if (!mDataSlots.Holds(count))
        RebuildIndex(count);
}

void NDynamicSetupVectorOfData::IndexData(std::size_t position)
{
    // An entry is the position plus one, since 0 means a free slot: the item at position 0 is
    // stored as 1. A taken slot belongs to an earlier item of the same name and is left as it is.
    uint32_t& entry = mDataSlots[SlotOf(mData[position]->mName)];
    if (entry == 0)
        entry = static_cast<uint32_t>(position + 1);
    else
        mDuplicateNames = true;
}

void NDynamicSetupVectorOfData::RebuildIndex(std::size_t minimumItems)
{
    mDataSlots.Reset(minimumItems);
    // Cleared first because the duplicates may have been deleted since; IndexData raises it again
    // if any remain. Going through the list from the front lets the first item of a name take the
    // slot.
    mDuplicateNames = false;
    for (std::size_t position = 0; position < mData.size(); ++position)
        IndexData(position);
}

NDynamicSetupData* NDynamicSetupVectorOfData::GetData(std::string name)
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    NDynamicSetupData* data = FindData(name);
    if (data == nullptr)
        throw NUtils::NWException("NSetupGroup::GetData - name not found.");
    return data;
}

NDynamicSetupData* NDynamicSetupVectorOfData::FindData(std::string_view name) const
{
    if (mDataSlots.Empty())
        return nullptr;
    const uint32_t entry = mDataSlots[SlotOf(name)];
    return entry == 0 ? nullptr : mData[entry - 1];
}

void NDynamicSetupVectorOfData::SyncData(NUtils::NParamGroup* group, bool sweep)
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    if (sweep)
    {
        // Every item counts as unclaimed at first; the loop over the parameters clears the mark of
        // those it finds.
        for (NDynamicSetupData* data : mData)
            data->mMarked = true;
    }
    // Items mostly stand in the order of the parameters: the item at the parameter's
    // position is taken without a look-up when it is the only one of its name.
    for (std::size_t position = 0; position < group->mParameters.size(); ++position)
    {
        NParam* param = group->mParameters[position];
        const std::string& name = param->GetName();
        // With items A, B, C and parameters A, C, the first matches in place, but position 1 holds
        // B, so C is looked up by name.
        NDynamicSetupData* data =
            !mDuplicateNames && position < mData.size() && Names::Same(mData[position]->mName, name) ? mData[position]
                                                                                                     : FindData(name);
        if (data == nullptr)
        {
            AppendData(new NDynamicSetupData(param));
            continue;
        }
        data->mMarked = false;
        // Found by the parameter's name: only the link itself is left to do.
        if (data->mParam == nullptr)
            data->LinkStored(param);
    }
    // DeleteMarkedData takes the tree lock again, which works because the mutex is recursive.
    if (sweep)
        DeleteMarkedData();
}

void NDynamicSetupVectorOfData::ImportDataFromXml(XMLNode const& element, unsigned, bool asDefault)
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    const char* text = element.getText();
    ImportData(element.getName(), text, text != nullptr ? std::strlen(text) : 0, asDefault);
}

void NDynamicSetupVectorOfData::ImportData(std::string_view name, const char* text, std::size_t textSize,
                                           bool asDefault)
{
    // Room for one more first, so that the slot the search ends on can take a new item.
    if (!mDataSlots.Holds(mData.size() + 1))
        RebuildIndex((mData.size() + 1) * 2);
    // The reference stays valid until the entry is written, as nothing below rebuilds the table.
    uint32_t& entry = mDataSlots[SlotOf(name)];
    // Without text this is an empty view: a missing item is still created, with empty texts, while
    // an existing one is left alone.
    const std::string_view read = text != nullptr ? std::string_view(text, textSize) : std::string_view();
    if (entry == 0)
    {
        // A new item is seen by nobody else yet: it is built with its texts, without its lock.
        auto data = std::make_unique<NDynamicSetupData>(name, read, asDefault ? read : std::string_view());
        // The unique_ptr keeps ownership until the list holds the pointer, so a throwing push_back
        // leaks nothing. The entry is set afterwards, when the new size equals the position plus
        // one.
        mData.push_back(data.get());
        entry = static_cast<uint32_t>(mData.size());
        data.release();
        return;
    }
    NDynamicSetupData* data = mData[entry - 1];
    if (text == nullptr)
        return;
    data->SetValue(read);
    if (asDefault)
        data->SetDefaultValue(read);
    // Without a parameter the texts simply stay in the item, until SyncData links one through
    // LinkStored.
    if (data->mParam == nullptr)
        return;
    const std::string value(read);
    data->mParam->SetValueAsString(value, false, nullptr, true);
    if (asDefault)
        data->mParam->SetDefaultValueAsString(value);
}

void NDynamicSetupVectorOfData::DeleteMarkedData()
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    // With B and D marked, A B C D becomes A C B D. A partition is used because std::remove_if
    // would leave unspecified pointers at the end, and the marked items could no longer be
    // deleted.
    const auto kept =
        std::stable_partition(mData.begin(), mData.end(), [](const NDynamicSetupData* data) { return !data->mMarked; });
    if (kept == mData.end())
        return;
    for (auto marked = kept; marked != mData.end(); ++marked)
        delete *marked;
    mData.erase(kept, mData.end());
    // Positions have moved: in that example C went from 2 to 1, so its old entry 3 would be wrong.
    RebuildIndex(mData.size());
}
