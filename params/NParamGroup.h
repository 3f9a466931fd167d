#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "NObserver.h"
#include "NSetupGroup.h"

class NParam;

namespace NUtils
{

// A named group of parameters and child groups, the base of every settings group.
// It is a folder of the setup tree at the same time (its folder base mirrors its
// parameters and child groups), and the root of a tree observes every parameter
// of the tree: any value notification raises the root's changed flag, which the
// periodic setup store reads and clears from its save thread.
// Parameters and child groups are not owned.
class NParamGroup : public NObserver, public NSetupGroup
{
public:
    // A group built with a parent attaches itself to it (parent->Add(this)).
    NParamGroup(std::string name, NParamGroup* parent, unsigned int index);
    // Member-wise copy: same lists, flags and parent; nothing is observed anew
    // and no parent learns of the copy.
    NParamGroup(const NParamGroup& other);
    NParamGroup& operator=(const NParamGroup&) = delete;
    // Parameters and child groups are neither destroyed nor told; the group stays
    // registered with the parameters it observed and in its parent's list.
    ~NParamGroup() override;

    // Appends the parameter (a repeat is listed twice) and makes the root observe it.
    void Add(NParam* param);
    // Appends the child once, gives it the next index among its same-named
    // siblings, makes the root observe the child's own parameters and appends its
    // folder. A null group is ignored.
    void Add(NParamGroup* group);
    // The first own parameter with exactly this name; throws NUtils::NWException
    // when there is none (child groups are not searched).
    NParam* GetParam(std::string name);
    uint32_t GetNumberOfGroup(std::string name);
    std::string GetName() const;
    // Changes the group's name only; display label and folder name stay.
    void Rename(std::string name);
    // "/root/child/": the names from the root down, each followed by "/".
    std::string GetPath();
    NParamGroup* GetParent() const;
    uint32_t GetIndex() const;
    // Every parameter of the tree back to its default, in pre-order.
    void ResetToDefault();
    // Takes over the defaults of the same-named parameters of a like group, except
    // for the excluded parameters of this group; child groups pair by position.
    // Never throws: a parameter or child pair that fails is skipped.
    void CopyDefaultsFromGroup(NParamGroup* source, std::vector<NParam*> excluded);

    // Raises the changed flag; subject and data are not looked at.
    void UpdateObserver(NObservable* subject, void* data) override;

    std::vector<NParam*> mParameters;
    std::vector<NParamGroup*> mChildGroups;
    // The text the panel shows for the group; owners assign it directly.
    std::string mDisplayLabel;
    // Raised by UpdateObserver on whichever thread changed a parameter; cleared by
    // the periodic setup store once it has written the group.
    std::atomic<bool> mChanged;

private:
    NParamGroup* GetRoot();
    // The index Add gives a child of this name: the count of its same-named siblings.
    uint32_t NextIndexOf(const std::string& name);

    // Raised by every Rename of any group: a count kept by a parent holds only while
    // no child has been renamed since.
    static std::atomic<uint32_t> sRenames;

    std::string mName;
    NParamGroup* mParent;
    uint32_t mIndex;
    // Owners add their same-named children one after another (hundreds of materials,
    // tools): the count of children named as the last one Add appended, itself
    // included, with the list's length and the renames then, so that the next
    // same-named child takes its index without comparing every sibling's name.
    NParamGroup* mLastAdded = nullptr;
    uint32_t mLastAddedCount = 0;
    std::size_t mChildrenAtLastAdd = 0;
    uint32_t mRenamesAtLastAdd = 0;
};

} // namespace NUtils
