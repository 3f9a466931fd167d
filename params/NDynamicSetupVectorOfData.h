#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "NDynamicSetupData.h"
#include "NSlotIndex.h"

class NParam;
class XMLNode;

namespace NUtils
{
class NParamGroup;
}

// The ordered, owned data items of one group of a checksummed setup file.
//
// All groups of one file share one recursive lock, taken by every operation on the
// tree, so that the save thread and the owners (which merge groups and bring the
// structure in line on their own threads) never walk a list the other changes.
// It is recursive because saving links parameters, whose observers may call back
// into the tree on the same thread.
class NDynamicSetupVectorOfData
{
public:
    // The short names of items and groups, hashed and compared whole words at a time (a
    // name of 4 to 16 bytes in two overlapping loads). Cheap enough that the index
    // hashes every look-up instead of comparing names one by one in small groups; a
    // file read hashes each of its thousands of names once and compares most of them.
    struct Names
    {
        static std::size_t Hash(std::string_view name)
        {
            const char* const text = name.data();
            const std::size_t size = name.size();
            uint64_t first = 0;
            uint64_t last = 0;
            if (size > 16)
            {
                for (std::size_t at = 0; at + 8 < size; at += 8)
                    first = Mix(first ^ Word<uint64_t>(text + at));
                last = Word<uint64_t>(text + size - 8);
            }
            else if (size >= 8)
            {
                first = Word<uint64_t>(text);
                last = Word<uint64_t>(text + size - 8);
            }
            else if (size >= 4)
            {
                first = Word<uint32_t>(text);
                last = Word<uint32_t>(text + size - 4);
            }
            else if (size > 0)
            {
                first = static_cast<unsigned char>(text[0]) | static_cast<unsigned char>(text[size / 2]) << 8 |
                        static_cast<unsigned char>(text[size - 1]) << 16;
            }
            return static_cast<std::size_t>(Mix(first ^ ((last + size) * 0x9e3779b97f4a7c15ull)));
        }

        static bool Same(std::string_view one, std::string_view other)
        {
            const std::size_t size = one.size();
            if (size != other.size())
                return false;
            const char* const a = one.data();
            const char* const b = other.data();
            if (size >= 8 && size <= 16)
                return Word<uint64_t>(a) == Word<uint64_t>(b) &&
                       Word<uint64_t>(a + size - 8) == Word<uint64_t>(b + size - 8);
            if (size >= 4 && size < 8)
                return Word<uint32_t>(a) == Word<uint32_t>(b) &&
                       Word<uint32_t>(a + size - 4) == Word<uint32_t>(b + size - 4);
            return size == 0 || std::memcmp(a, b, size) == 0;
        }

    private:
        template <class Unsigned>
        static uint64_t Word(const char* at)
        {
            Unsigned word;
            std::memcpy(&word, at, sizeof(word));
            return word;
        }
        // Spreads every bit over the low bits the index keeps (the mixer of MurmurHash3).
        static uint64_t Mix(uint64_t value)
        {
            value = (value ^ (value >> 33)) * 0xff51afd7ed558ccdull;
            value = (value ^ (value >> 33)) * 0xc4ceb9fe1a85ec53ull;
            return value ^ (value >> 33);
        }
    };

    NDynamicSetupVectorOfData();
    // Deletes the items.
    virtual ~NDynamicSetupVectorOfData();

    NDynamicSetupVectorOfData(const NDynamicSetupVectorOfData&) = delete;
    NDynamicSetupVectorOfData& operator=(const NDynamicSetupVectorOfData&) = delete;

    // Appends a new item linked to the parameter, holding its texts.
    void AddParam(NParam* param);
    // The first item with exactly this name; throws NUtils::NWException
    // "NSetupGroup::GetData - name not found." when there is none.
    NDynamicSetupData* GetData(std::string name);
    // Brings the items in line with the group's own parameters: an item per
    // parameter (linked, the parameter taking the stored texts), and with sweep the
    // items that no parameter claims are deleted.
    void SyncData(NUtils::NParamGroup* group, bool sweep);
    // Applies one element without child elements: its text goes into the item of
    // its name (appended when missing) and into the linked parameter; as the
    // default too with asDefault. An element without text changes nothing.
    void ImportDataFromXml(XMLNode const& element, unsigned index, bool asDefault);
    // Deletes the marked items; the others keep their order.
    void DeleteMarkedData();

protected:
    explicit NDynamicSetupVectorOfData(std::shared_ptr<std::recursive_mutex> treeLock);

    NDynamicSetupData* FindData(std::string_view name) const;
    // ImportDataFromXml with the element's name and text (nullptr for none, else textSize
    // bytes), the tree lock already held. The item is found or appended with one search.
    void ImportData(std::string_view name, const char* text, std::size_t textSize, bool asDefault);
    // Appends the item and lists it in the index by name.
    void AppendData(NDynamicSetupData* data);
    // Makes room for this many items in all, so that appending them allocates nothing.
    void ReserveData(std::size_t count);

    std::vector<NDynamicSetupData*> mData;
    // The first item of each name, so that a look-up costs the same in any group size.
    NSlotIndex mDataSlots;
    // Two items share a name: the item at a parameter's position may then not be the
    // first of its name.
    bool mDuplicateNames = false;
    std::shared_ptr<std::recursive_mutex> mTreeLock;

private:
    // Lists the item at this position unless an earlier item has its name.
    void IndexData(std::size_t position);
    // Lists every item again in a table for at least minimumItems items.
    void RebuildIndex(std::size_t minimumItems);
    // The slot of the first item of this name, or the free slot where it would go.
    // The table must not be empty. Inline: a file read looks up each of its items.
    std::size_t SlotOf(std::string_view name) const
    {
        return mDataSlots.SlotOf(Names::Hash(name),
                                 [this, name](uint32_t position) { return Names::Same(mData[position]->mName, name); });
    }
};
