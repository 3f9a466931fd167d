#include "NDynamicSetupGroup.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <unordered_map>
#include <utility>

#include "NDynamicSetupData.h"
#include "NListGrowth.h"
#include "NParam.h"
#include "NParamGroup.h"
#include "NWException.h"
#include "XMLNode.h"

namespace
{
constexpr uint32_t kCrcModulus = 1073741823u; // 2^30 - 1

// The weights of a text's bytes run from 1 to this, then again from 1.
constexpr uint32_t kWeights = 20;

// Bytes weighted 1 to 20 by position, again from 1 at the 21st byte; not yet reduced
// modulo kCrcModulus (the checksum is a plain sum, so one reduction at the end gives the
// same result as reducing at every step).
uint64_t SizedSum(const char* text, std::size_t size)
{
    uint64_t sum = 0;
    uint32_t weight = 1;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < size; ++i)
    {
        sum += c[i] * weight;
        weight = weight == kWeights ? 1 : weight + 1;
    }
    return sum;
}

// SizedSum of a NUL-ended text (none for null), giving its length as well.
uint64_t TextSum(const char* text, uint32_t& size)
{
    size = text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0u;
    return SizedSum(text, size);
}

// What a byte is to the reading of a plain file, looked up in one table.
enum PlainByte : uint8_t
{
    // Ends a text: '<', and '&', CR and NUL, which send the file to the parser.
    kEndsText = 1,
    // Blanks a plain file may hold around texts (a CR sends the file to the parser,
    // which turns line ends into LF first).
    kBlank = 2,
    // May start a name (ASCII letters and '_'), or continue it (also digits, '-', '.').
    kStartsName = 4,
    kInName = 8,
};

constexpr std::array<uint8_t, 256> PlainBytes()
{
    std::array<uint8_t, 256> bytes{};
    for (const char c : {'<', '&', '\r', '\0'})
        bytes[static_cast<unsigned char>(c)] |= kEndsText;
    for (const char c : {' ', '\t', '\n'})
        bytes[static_cast<unsigned char>(c)] |= kBlank;
    for (int c = 0; c < 256; ++c)
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (letter)
            bytes[c] |= kStartsName | kInName;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            bytes[c] |= kInName;
    }
    return bytes;
}

constexpr std::array<uint8_t, 256> kPlainBytes = PlainBytes();

bool Is(char c, PlainByte kind)
{
    return (kPlainBytes[static_cast<unsigned char>(c)] & kind) != 0;
}

// Reads a text up to the byte that ends it, where p is left: the blanks first, as most
// texts between tags are nothing else. [first, last) is the text without the blanks at
// either end.
inline void ReadText(const char*& p, const char*& first, const char*& last)
{
    while (Is(*p, kBlank))
        ++p;
    first = p;
    // The NUL after the bytes ends the last text.
    while (!Is(*p, kEndsText))
        ++p;
    last = p;
    while (last > first && Is(last[-1], kBlank))
        --last;
}

// Reads the name at p (which starts one), leaving p after it, and gives its length and
// its share of the checksum, taken as it is read: the weights run from 1 up to 20, so
// a longer name is summed again.
inline uint32_t ReadName(const char*& p, uint64_t& sum)
{
    const char* const name = p;
    sum = 0;
    uint32_t weight = 0;
    while (Is(*p, kInName))
        sum += static_cast<unsigned char>(*p++) * ++weight;
    const uint32_t size = static_cast<uint32_t>(p - name);
    if (size > kWeights)
        sum = SizedSum(name, size);
    return size;
}

// A name equal to a lower-case ASCII word ignoring case, as XMLNode looks names up.
bool IsNamed(const char* name, std::size_t size, std::string_view word)
{
    if (size != word.size())
        return false;
    for (std::size_t i = 0; i < size; ++i)
    {
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (c != word[i])
            return false;
    }
    return true;
}

// The declarations a plain file may start with (after a byte-order mark): the store
// writes the first; the others say the same.
constexpr std::string_view kPlainDeclarations[] = {
    "<?xml version=\"1.0\"?>",
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
};

// The text as the XML reader gives it back: line ends become "\n" and blanks at
// both ends go. Writing it so keeps the file's checksum true after reading.
std::string StoredText(const std::string& value)
{
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] != '\r')
            text += value[i];
        else if (i + 1 >= value.size() || value[i + 1] != '\n')
            text += '\n';
    }
    static const char* const blanks = " \t\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
} // namespace

NDynamicSetupGroup::NDynamicSetupGroup(NUtils::NParamGroup* group)
    : NDynamicSetupVectorOfData(), mName(group->GetName()), mGroups(), mGroupSlots(), mParamGroup(group),
      mIndex(group->GetIndex()), mMarked(false)
{
}

NDynamicSetupGroup::NDynamicSetupGroup(std::string name, unsigned index, std::shared_ptr<std::recursive_mutex> treeLock)
    : NDynamicSetupVectorOfData(std::move(treeLock)), mName(std::move(name)), mGroups(), mGroupSlots(),
      mParamGroup(nullptr), mIndex(index), mMarked(false)
{
}

NDynamicSetupGroup::~NDynamicSetupGroup()
{
    for (NDynamicSetupGroup* group : mGroups)
        delete group;
}

NDynamicSetupGroup* NDynamicSetupGroup::FindGroup(std::string_view name, unsigned index) const
{
    if (mGroupSlots.Empty())
        return nullptr;
    const uint32_t entry = mGroupSlots[GroupSlotOf(name, index)];
    return entry == 0 ? nullptr : mGroups[entry - 1];
}

std::size_t NDynamicSetupGroup::GroupSlotOf(std::string_view name, unsigned index) const
{
    return mGroupSlots.SlotOf(Names::Hash(name) * 31u + index, [this, name, index](uint32_t position) {
        const NDynamicSetupGroup* group = mGroups[position];
        return group->mIndex == index && Names::Same(group->mName, name);
    });
}

void NDynamicSetupGroup::RebuildGroupIndex(std::size_t minimumGroups)
{
    mGroupSlots.Reset(minimumGroups);
    for (std::size_t position = 0; position < mGroups.size(); ++position)
    {
        uint32_t& entry = mGroupSlots[GroupSlotOf(mGroups[position]->mName, mGroups[position]->mIndex)];
        if (entry == 0)
            entry = static_cast<uint32_t>(position + 1);
    }
}

NDynamicSetupGroup* NDynamicSetupGroup::AddChild(std::string_view name, unsigned index, NUtils::NParamGroup* group)
{
    // Everything that may fail comes before the child is listed.
    ReserveOneMore(mGroups, 4);
    if (!mGroupSlots.Holds(mGroups.size() + 1))
        RebuildGroupIndex(mGroups.size() + 1);
    NDynamicSetupGroup* child = new NDynamicSetupGroup(std::string(name), index, mTreeLock);
    child->mParamGroup = group;
    uint32_t& entry = mGroupSlots[GroupSlotOf(name, index)];
    mGroups.push_back(child);
    if (entry == 0)
        entry = static_cast<uint32_t>(mGroups.size());
    return child;
}

void NDynamicSetupGroup::Add(NUtils::NParamGroup* group)
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    NDynamicSetupGroup* child = AddChild(group->GetName(), group->GetIndex(), group);
    for (NParam* param : group->mParameters)
        child->AddParam(param);
    for (NUtils::NParamGroup* grandChild : group->mChildGroups)
        child->Add(grandChild);
}

void NDynamicSetupGroup::Merge(NUtils::NParamGroup* group)
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    NDynamicSetupGroup* child = FindGroup(group->GetName(), group->GetIndex());
    if (child == nullptr)
    {
        Add(group);
        return;
    }
    child->mParamGroup = group;
    // Only the merged group is brought in line: the others were at their own merge.
    child->UpdateParamGroupStructure(false);
}

void NDynamicSetupGroup::UpdateParamGroupStructure(bool sweep)
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    if (mParamGroup == nullptr)
    {
        for (NDynamicSetupGroup* group : mGroups)
            group->UpdateParamGroupStructure(sweep);
        return;
    }
    SyncData(mParamGroup, sweep);
    if (sweep)
    {
        for (NDynamicSetupGroup* group : mGroups)
            group->mMarked = true;
    }
    std::vector<NUtils::NParamGroup*>& sources = mParamGroup->mChildGroups;
    for (std::size_t i = 0; i < sources.size();)
    {
        NUtils::NParamGroup* source = sources[i];
        NDynamicSetupGroup* child = nullptr;
        try
        {
            child = FindGroup(source->GetName(), source->GetIndex());
            if (child == nullptr)
                child = AddChild(source->GetName(), source->GetIndex(), source);
        }
        catch (const std::exception&)
        {
            // A group that cannot be mirrored (memory exhausted) is detached from
            // its parent group so that it is no longer saved; the others go on.
            sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
            mParamGroup->RemoveGroup(source->NSetupGroup::GetName());
            continue;
        }
        child->mParamGroup = source;
        child->mMarked = false;
        child->UpdateParamGroupStructure(sweep);
        ++i;
    }
    if (sweep)
    {
        const auto kept = std::stable_partition(mGroups.begin(), mGroups.end(),
                                                [](const NDynamicSetupGroup* group) { return !group->mMarked; });
        if (kept != mGroups.end())
        {
            for (auto marked = kept; marked != mGroups.end(); ++marked)
                delete *marked;
            mGroups.erase(kept, mGroups.end());
            RebuildGroupIndex(mGroups.size());
        }
    }
}

NDynamicSetupGroup* NDynamicSetupGroup::GetGroup(std::string name, unsigned index, bool create)
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    NDynamicSetupGroup* group = FindGroup(name, index);
    if (group != nullptr)
        return group;
    if (!create)
        throw NUtils::NWException("NDynamicSetupGroup:GetGroup() Can't find group with name and index.");
    return AddChild(name, index, nullptr);
}

unsigned NDynamicSetupGroup::GetNbrOfGroup(std::string name) const
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    return static_cast<unsigned>(std::count_if(
        mGroups.begin(), mGroups.end(), [&name](const NDynamicSetupGroup* group) { return group->mName == name; }));
}

void NDynamicSetupGroup::ResetToDefaultData()
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    for (NDynamicSetupData* data : mData)
    {
        const std::string defaultValue = data->GetDefaultValue();
        if (!defaultValue.empty())
            data->SetValue(defaultValue);
    }
    for (NDynamicSetupGroup* group : mGroups)
        group->ResetToDefaultData();
}

bool NDynamicSetupGroup::HasChanged()
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    return std::any_of(mGroups.begin(), mGroups.end(), [](NDynamicSetupGroup* group) { return group->HasChanged(); }) ||
           std::any_of(mData.begin(), mData.end(), [](const NDynamicSetupData* data) { return data->HasChanged(); });
}

uint32_t NDynamicSetupGroup::GetCRC(XMLNode const& element)
{
    std::vector<FileEntry> entries;
    uint32_t crc = 0;
    ReadElements(element, std::numeric_limits<unsigned>::max(), entries, crc);
    return crc;
}

bool NDynamicSetupGroup::ReadElements(XMLNode const& element, unsigned maxDepth, std::vector<FileEntry>& entries,
                                      uint32_t& crc)
{
    // A group counts its name, any other element its name and its text.
    uint32_t rootNameSize = 0;
    uint64_t sum = TextSum(element.getName(), rootNameSize);
    // The groups being read, by position, with their elements.
    std::vector<std::pair<uint32_t, XMLNode::Element>> open;
    XMLNode::Element current = element.asElement().getFirstChild();
    while (!current.isEmpty())
    {
        if (open.size() >= maxDepth)
            return false;
        const char* text = nullptr;
        const XMLNode::Element child = current.getFirstChild(text);
        const char* name = current.getName();
        const uint32_t position = static_cast<uint32_t>(entries.size());
        FileEntry& entry = entries.emplace_back(FileEntry{name, text, 0, 0, position + 1});
        sum += TextSum(name, entry.mNameSize);
        if (!child.isEmpty())
        {
            open.emplace_back(position, current);
            current = child;
            continue;
        }
        sum += TextSum(text, entry.mTextSize);
        current = current.getNextSibling();
        while (current.isEmpty() && !open.empty())
        {
            entries[open.back().first].mEnd = static_cast<uint32_t>(entries.size());
            current = open.back().second.getNextSibling();
            open.pop_back();
        }
    }
    crc = static_cast<uint32_t>(sum % kCrcModulus);
    return true;
}

bool NDynamicSetupGroup::ScanElements(const char* bytes, std::size_t size, unsigned maxDepth,
                                      std::vector<FileEntry>& entries, uint32_t& crc, FileCheck& check)
{
    const char* p = bytes;
    const char* const end = bytes + size;
    if (size >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    bool declared = false;
    for (const std::string_view declaration : kPlainDeclarations)
    {
        if (static_cast<std::size_t>(end - p) >= declaration.size() &&
            std::memcmp(p, declaration.data(), declaration.size()) == 0)
        {
            p += declaration.size();
            declared = true;
            break;
        }
    }
    if (!declared)
        return false;

    // The elements being read, outermost (a top-level one) first.
    struct Open
    {
        const char* mName;
        uint32_t mNameSize;
        // The element's entry; unused outside "root".
        uint32_t mPosition;
        bool mHasChild;
        // The first text, before any child element.
        const char* mText;
        uint32_t mTextSize;
    };
    std::vector<Open> open;
    open.reserve(8);
    enum class TopLevel
    {
        Root,
        Check,
        Other
    } topLevel = TopLevel::Other;
    bool rootRead = false;
    bool checkRead = false;
    check = FileCheck{false, nullptr, 0};
    uint64_t sum = 0;
    // Whether the end tag of an element of that name, "</name>", stands at p.
    const auto endsAt = [end](const char* at, const char* name, uint32_t nameSize) {
        return at[0] == '<' && at != end && at[1] == '/' && static_cast<std::size_t>(end - at) > nameSize + 2 &&
               Names::Same(std::string_view(at + 2, nameSize), std::string_view(name, nameSize)) &&
               at[nameSize + 2] == '>';
    };
    for (;;)
    {
        // Inside "root", a run in the layout the store writes is read here in fewer
        // steps: blanks, then an item "<name>text</name>", the start of a group "<name>"
        // or the end tag of the open group, the same as the steps below read them. It
        // stops before anything else, and the steps below go on from there.
        while (topLevel == TopLevel::Root && !open.empty())
        {
            const char* at = p;
            while (Is(*at, kBlank))
                ++at;
            if (*at != '<')
                break;
            if (at[1] == '/')
            {
                const Open& group = open.back();
                if (open.size() < 2 || !group.mHasChild || !endsAt(at, group.mName, group.mNameSize))
                    break;
                entries[group.mPosition].mEnd = static_cast<uint32_t>(entries.size());
                p = at + group.mNameSize + 3;
                open.pop_back();
                continue;
            }
            const char* const name = ++at;
            if (!Is(*name, kStartsName))
                break;
            uint64_t nameSum = 0;
            const uint32_t nameSize = ReadName(at, nameSum);
            if (*at != '>' || open.size() - 1 >= maxDepth)
                break;
            p = ++at;
            open.back().mHasChild = true;
            const uint32_t position = static_cast<uint32_t>(entries.size());
            FileEntry& entry = entries.emplace_back();
            entry.mName = name;
            entry.mNameSize = nameSize;
            entry.mEnd = position + 1;
            sum += nameSum;
            const char* first = nullptr;
            const char* last = nullptr;
            ReadText(at, first, last);
            if (!endsAt(at, name, nameSize))
            {
                // A group, or an element the steps below read on from its start.
                Open& element = open.emplace_back();
                element.mName = name;
                element.mNameSize = nameSize;
                element.mPosition = position;
                continue;
            }
            if (first != last)
            {
                entry.mText = first;
                entry.mTextSize = static_cast<uint32_t>(last - first);
                sum += SizedSum(first, entry.mTextSize);
            }
            p = at + nameSize + 3;
        }
        const char* first = nullptr;
        const char* last = nullptr;
        ReadText(p, first, last);
        if (*p != '<' && p != end)
            return false;
        if (first != last)
        {
            if (open.empty())
                return false;
            Open& element = open.back();
            if (!element.mHasChild && element.mText == nullptr)
            {
                element.mText = first;
                element.mTextSize = static_cast<uint32_t>(last - first);
            }
        }
        if (p == end)
            break;
        if (++p == end)
            return false;
        if (*p == '/')
        {
            // An end tag: the name of the open element, right before '>'.
            if (open.empty())
                return false;
            const Open& element = open.back();
            ++p;
            if (static_cast<std::size_t>(end - p) <= element.mNameSize ||
                !Names::Same(std::string_view(p, element.mNameSize),
                             std::string_view(element.mName, element.mNameSize)) ||
                p[element.mNameSize] != '>')
                return false;
            p += element.mNameSize + 1;
            if (open.size() == 1)
            {
                if (topLevel == TopLevel::Check)
                    check = FileCheck{true, element.mText, element.mTextSize};
            }
            else if (topLevel == TopLevel::Root)
            {
                FileEntry& entry = entries[element.mPosition];
                if (element.mHasChild)
                {
                    entry.mEnd = static_cast<uint32_t>(entries.size());
                }
                else if (element.mText != nullptr)
                {
                    entry.mText = element.mText;
                    entry.mTextSize = element.mTextSize;
                    sum += SizedSum(element.mText, element.mTextSize);
                }
            }
            open.pop_back();
            continue;
        }
        // A start tag: a name, then '>' or "/>" (anything else, an attribute too, is
        // left to the parser).
        if (!Is(*p, kStartsName))
            return false;
        const char* const name = p;
        uint64_t nameSum = 0;
        const uint32_t nameSize = ReadName(p, nameSum);
        bool closed = false;
        if (p < end && *p == '>')
        {
            ++p;
        }
        else if (end - p >= 2 && p[0] == '/' && p[1] == '>')
        {
            p += 2;
            closed = true;
        }
        else
        {
            return false;
        }
        uint32_t position = 0;
        if (open.empty())
        {
            topLevel = TopLevel::Other;
            if (!rootRead && IsNamed(name, nameSize, "root"))
            {
                topLevel = TopLevel::Root;
                rootRead = true;
                sum += nameSum;
            }
            else if (!checkRead && IsNamed(name, nameSize, "crc"))
            {
                topLevel = TopLevel::Check;
                checkRead = true;
                if (closed)
                    check = FileCheck{true, nullptr, 0};
            }
        }
        else
        {
            // The check's text is read by the parser when the element holds others.
            if (topLevel == TopLevel::Check)
                return false;
            open.back().mHasChild = true;
            if (topLevel == TopLevel::Root)
            {
                if (open.size() - 1 >= maxDepth)
                    return false;
                position = static_cast<uint32_t>(entries.size());
                // Stored field by field rather than copied whole from a temporary: the
                // copy would wait for the temporary's narrower stores.
                FileEntry& entry = entries.emplace_back();
                entry.mName = name;
                entry.mNameSize = nameSize;
                entry.mEnd = position + 1;
                sum += nameSum;
            }
        }
        if (!closed)
        {
            Open& element = open.emplace_back();
            element.mName = name;
            element.mNameSize = nameSize;
            element.mPosition = position;
        }
    }
    if (!open.empty() || !rootRead)
        return false;
    crc = static_cast<uint32_t>(sum % kCrcModulus);
    return true;
}

void NDynamicSetupGroup::ExportToXml(XMLNode& element) const
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    for (NDynamicSetupData* data : mData)
    {
        // Cleared before the text is taken: a change made meanwhile is written
        // with the next save.
        data->mChanged = false;
        element.addChild(data->mName.c_str()).addText(StoredText(data->GetValue()).c_str());
    }
    for (const NDynamicSetupGroup* group : mGroups)
    {
        XMLNode child = element.addChild(group->mName.c_str());
        group->ExportToXml(child);
    }
}

void NDynamicSetupGroup::ImportFromXml(XMLNode const& element, bool asDefault)
{
    std::vector<FileEntry> entries;
    uint32_t crc = 0;
    ReadElements(element, std::numeric_limits<unsigned>::max(), entries, crc);
    ImportElements(entries, asDefault);
}

void NDynamicSetupGroup::ImportElements(const std::vector<FileEntry>& entries, bool asDefault)
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    ImportEntries(entries, 0, static_cast<uint32_t>(entries.size()), asDefault);
}

void NDynamicSetupGroup::ImportEntries(const std::vector<FileEntry>& entries, uint32_t begin, uint32_t end,
                                       bool asDefault)
{
    // Same-named siblings, items and groups alike, are numbered in their order. Only
    // groups use their number, so the count starts at the first group child with the
    // siblings before it: a group holding items only keeps no count at all.
    std::unordered_map<std::string_view, unsigned> seen;
    bool counting = false;
    if (mData.empty())
    {
        // A group read for the first time: its items are appended without growing twice.
        std::size_t children = 0;
        for (uint32_t i = begin; i < end; i = entries[i].mEnd)
            ++children;
        ReserveData(children);
    }
    for (uint32_t i = begin; i < end; i = entries[i].mEnd)
    {
        const FileEntry& entry = entries[i];
        const std::string_view name(entry.mName, entry.mNameSize);
        const bool group = entry.mEnd > i + 1;
        if (group && !counting)
        {
            counting = true;
            for (uint32_t earlier = begin; earlier < i; earlier = entries[earlier].mEnd)
                ++seen[std::string_view(entries[earlier].mName, entries[earlier].mNameSize)];
        }
        const unsigned index = counting ? seen[name]++ : 0;
        if (!group)
        {
            ImportData(name, entry.mText, entry.mTextSize, asDefault);
            continue;
        }
        NDynamicSetupGroup* target = FindGroup(name, index);
        if (target == nullptr)
            target = AddChild(name, index, nullptr);
        target->ImportEntries(entries, i + 1, entry.mEnd, asDefault);
    }
}

void NDynamicSetupGroup::ImportGroupFromXml(XMLNode const& element, unsigned index, bool asDefault)
{
    std::lock_guard<std::recursive_mutex> lock(*mTreeLock);
    GetGroup(element.getName(), index, true)->ImportFromXml(element, asDefault);
}

std::string NDynamicSetupGroup::GetName() const
{
    return mName;
}

unsigned NDynamicSetupGroup::GetIndex() const
{
    return mIndex;
}

NUtils::NParamGroup* NDynamicSetupGroup::GetParamGroup() const
{
    return mParamGroup;
}

const std::vector<NDynamicSetupGroup*>& NDynamicSetupGroup::GetGroups() const
{
    return mGroups;
}
