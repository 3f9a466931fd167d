#pragma once

#include <string>
#include <vector>

#include "NSetupGroup.h"
#include "NWException.h"
#include "NWLanguage.h"

namespace NJob
{

// The entry lists of the job objects that own their entries, each entry with a
// group of its own named after its place in the list: edge-angle and edge-style
// segments, drill and side-drill features, trace points. The owners keep their
// lists as plain public vectors (readers and the panel reach into them); these
// are the rules they share.

// Deletes every entry; the list is left empty.
template <class T>
void DeleteEntries(std::vector<T*>& entries)
{
    for (T* entry : entries)
        delete entry;
    entries.clear();
}

// Appends count blank entries, each named for its place and its group a child of group.
template <class T>
void AppendBlankEntries(std::vector<T*>& entries, int count, std::string (*name)(unsigned int), NSetupGroup* group)
{
    entries.reserve(entries.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        entries.push_back(new T(name(static_cast<unsigned int>(entries.size())).c_str(), group));
}

// Names each entry's group after its place, in list order.
template <class T>
void NameEntries(const std::vector<T*>& entries, std::string (*name)(unsigned int))
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i]->GetGroup()->SetName(name(static_cast<unsigned int>(i)));
}

// Entry i; outside the list the owner's text id is thrown.
template <class T>
T& EntryAt(const std::vector<T*>& entries, int i, const NUtils::NWLanguage* owner, const char* id)
{
    if (i < 0 || i >= static_cast<int>(entries.size()))
        throw NUtils::NWException(owner, id);
    return *entries[static_cast<std::size_t>(i)];
}

// A count from outside (a job file, the host, the panel) above max is refused
// before the list changes: keepInStep sets the owner's count back to the list,
// then the owner's text id is thrown.
template <class KeepInStep>
void RefuseCountAbove(int max, int count, KeepInStep keepInStep, const NUtils::NWLanguage* owner, const char* id)
{
    if (count <= max)
        return;
    keepInStep();
    throw NUtils::NWException(owner, id);
}

} // namespace NJob
