#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "NDynamicSetupVectorOfData.h"
#include "XMLNode.h"

// A group of a checksummed setup file: data items and owned child groups. It
// mirrors a parameter group by name and index while linked to it; groups read
// from a file stay unlinked until an owner merges its parameter group.
//
// In a file each group is an element holding one element per item (text = the
// item's value) and then one element per child group; same-named sibling groups
// are told apart by their order.
class NDynamicSetupGroup : public NDynamicSetupVectorOfData
{
public:
    // A group with the name and index of the parameter group, linked to it.
    explicit NDynamicSetupGroup(NUtils::NParamGroup* group);
    // Deletes the child groups, then the items.
    ~NDynamicSetupGroup() override;

    // Appends a child linked to the group, with an item per parameter and,
    // recursively, a child per child group.
    void Add(NUtils::NParamGroup* group);
    // Links the child of the group's name and index to the group and brings this
    // group in line without deleting anything, or adds a child for it.
    void Merge(NUtils::NParamGroup* group);
    // Brings this subtree in line with the linked parameter groups; with sweep,
    // items and groups that no parameter or parameter group claims are deleted.
    void UpdateParamGroupStructure(bool sweep);
    // The child with exactly this name and index; created unlinked when missing and
    // create is set, otherwise NUtils::NWException is thrown.
    NDynamicSetupGroup* GetGroup(std::string name, unsigned index, bool create);
    unsigned GetNbrOfGroup(std::string name) const;
    // Every item below whose default text is not empty takes it as value text; the
    // linked parameters and the changed flags are not touched.
    void ResetToDefaultData();
    // True when an item of this group or of a group below has changed.
    bool HasChanged();

    // The weighted checksum of an element (modulo 2^30 - 1) over the names and
    // texts below it.
    static uint32_t GetCRC(XMLNode const& element);
    // One element below the one read by ReadElements, in document order: a group's own
    // elements follow it, up to the position mEnd (the next position for an item).
    struct FileEntry
    {
        const char* mName;
        // An item's text; nullptr for a group or an item without text.
        const char* mText;
        uint32_t mNameSize;
        uint32_t mTextSize;
        uint32_t mEnd;
    };
    // Reads the elements below element in one walk without recursion: entries for
    // ImportElements, crc with GetCRC(element). False (crc untouched) when they are
    // nested more than maxDepth deep. The entries point into the element's document.
    static bool ReadElements(XMLNode const& element, unsigned maxDepth, std::vector<FileEntry>& entries, uint32_t& crc);
    // The first top-level "crc" element of a file: mText is its text (mTextSize bytes),
    // nullptr when it has none.
    struct FileCheck
    {
        bool mPresent;
        const char* mText;
        uint32_t mTextSize;
    };
    // ReadElements of the first top-level "root" element straight from a file's bytes,
    // with its "crc" element, for a file in the plain form the store writes: UTF-8, an
    // XML declaration of version 1.0 first, elements without attributes whose names are
    // ASCII letters, digits, '_', '-' and '.', and texts without '&', CR or NUL. For
    // every other file, and for one nested maxDepth deep or deeper, it returns false and
    // the file is to be read by the XML parser (which then tells malformed files apart).
    // A file it reads gives the entries, sum and check the parser's reading gives; the
    // entries point into the bytes. bytes[size] must be readable and NUL (as in a string).
    static bool ScanElements(const char* bytes, std::size_t size, unsigned maxDepth, std::vector<FileEntry>& entries,
                             uint32_t& crc, FileCheck& check);

    // Appends the items and child groups to the element, clearing the items'
    // changed flags. Texts are stored trimmed as a reader gives them back, so that
    // the checksum holds after reading.
    void ExportToXml(XMLNode& element) const;
    // Reads an element's content into the tree: child elements with children of
    // their own are groups, the others items. Nothing is removed.
    void ImportFromXml(XMLNode const& element, bool asDefault);
    void ImportGroupFromXml(XMLNode const& element, unsigned index, bool asDefault);
    // ImportFromXml of elements read by ReadElements.
    void ImportElements(const std::vector<FileEntry>& entries, bool asDefault);

    std::string GetName() const;
    unsigned GetIndex() const;
    NUtils::NParamGroup* GetParamGroup() const;
    // The child groups in order, for owners that walk them.
    const std::vector<NDynamicSetupGroup*>& GetGroups() const;

protected:
    // An unlinked group sharing the lock of its file.
    NDynamicSetupGroup(std::string name, unsigned index, std::shared_ptr<std::recursive_mutex> treeLock);

private:
    NDynamicSetupGroup* FindGroup(std::string_view name, unsigned index) const;
    NDynamicSetupGroup* AddChild(std::string_view name, unsigned index, NUtils::NParamGroup* group);
    // The slot of the first child of this name and index, or the free slot where it would go.
    // The table must not be empty.
    std::size_t GroupSlotOf(std::string_view name, unsigned index) const;
    // Lists every child again in a table for at least minimumGroups children.
    void RebuildGroupIndex(std::size_t minimumGroups);
    // ImportElements of the entries from begin to end, the tree lock already held.
    void ImportEntries(const std::vector<FileEntry>& entries, uint32_t begin, uint32_t end, bool asDefault);

    std::string mName;
    std::vector<NDynamicSetupGroup*> mGroups;
    // The first child of each name and index, so that a look-up costs the same in any group
    // size, with one allocation per doubling instead of one per child.
    NSlotIndex mGroupSlots;
    NUtils::NParamGroup* mParamGroup;
    uint32_t mIndex;
    bool mMarked;
};
